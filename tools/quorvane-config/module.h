// The configuration module, loaded at run time as a host loads it, with its
// three entry points resolved up front: a module that lacks one is refused.
#ifndef QUORVANE_CONFIG_MODULE_H_
#define QUORVANE_CONFIG_MODULE_H_

#include <cstdint>
#include <memory>
#include <string>

#include "platform.h"

namespace quorvane_config {

// What an entry point gave, and the thread's last-error value read right
// after it returned (cleared to 0 before the call).
struct CallResult {
  int result;
  std::uint32_t last_error;
};

constexpr std::uint32_t kValueWarningError = 87;  // ERROR_INVALID_PARAMETER

class ConfigModule {
 public:
  // Null when the file cannot be loaded or lacks an entry point; *error then
  // names the path and the reason.
  static std::unique_ptr<ConfigModule> Load(const std::string& path, std::string* error);

  // The module beside the running executable.
  static std::string DefaultPath();

  CallResult ExportToXml(const std::wstring& path) const;
  CallResult ImportFromXml(const std::wstring& path) const;
  CallResult AdvancedOp(const std::wstring& path, const std::wstring& operation) const;

 private:
  using PathEntry = int (*)(const wchar_t*);
  using OperationEntry = int (*)(const wchar_t*, const wchar_t*);

  ConfigModule() = default;

  std::unique_ptr<platform::Library> library_;
  PathEntry export_ = nullptr;
  PathEntry import_ = nullptr;
  OperationEntry advanced_ = nullptr;
};

}  // namespace quorvane_config

#endif  // QUORVANE_CONFIG_MODULE_H_
