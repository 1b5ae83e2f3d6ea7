#include "environment.h"

#include "platform.h"

namespace quorvane_config {

ScopedVariable::ScopedVariable(const char* name, const std::string& value)
    : name_(name), saved_(platform::GetVariable(name)), ok_(platform::SetVariable(name, value)) {}

ScopedVariable::~ScopedVariable() {
  if (saved_ && !saved_->empty()) {
    platform::SetVariable(name_, *saved_);
  } else {
    platform::UnsetVariable(name_);
  }
}

}  // namespace quorvane_config
