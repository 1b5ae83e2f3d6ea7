// A temporary value of an environment variable, for the host library, which
// reads its locations from the environment on every call.
#ifndef QUORVANE_CONFIG_ENVIRONMENT_H_
#define QUORVANE_CONFIG_ENVIRONMENT_H_

#include <optional>
#include <string>

namespace quorvane_config {

// Sets the variable for the life of the object, then puts back what was there
// (unset included).
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value);
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;
  ~ScopedVariable();

  bool ok() const { return ok_; }  // false: the variable could not be set

 private:
  const char* name_;
  std::optional<std::string> saved_;
  bool ok_;
};

}  // namespace quorvane_config

#endif  // QUORVANE_CONFIG_ENVIRONMENT_H_
