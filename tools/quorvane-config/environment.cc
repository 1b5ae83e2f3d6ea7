#include "environment.h"

#include "platform.h"

namespace quorvane_config {

ScopedVariable::ScopedVariable(const char* name, const std::string& value)
    : name_(name), saved_(platform::GetVariable(name)), ok_(platform::SetVariable(name, value)) {}

ScopedVariable::~ScopedVariable() {
  // An empty value is put back as it was where the platform can set one: the
  // host library takes it for no location, and unset for the default one.
  if (saved_ && (platform::SetVariable(name_, *saved_) || !saved_->empty())) return;
  platform::UnsetVariable(name_);
}

}  // namespace quorvane_config
