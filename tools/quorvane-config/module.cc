#include "module.h"

#include <filesystem>
#include <system_error>

#include "port/port.h"

namespace quorvane_config {

namespace port = mavrelon::port;

std::string ConfigModule::DefaultPath() {
  std::string folder = platform::ExecutableFolder();
  if (folder.empty()) return platform::kModuleFileName;
  std::string beside = folder + "/" + platform::kModuleFileName;
  // Installed, the module lives in its own folder (QUORVANE_CONFIG_MODULE_DIR,
  // relative to the tool's, set by the install rules); a build folder and a
  // Windows installation keep it beside the tool.
  std::string installed = folder + "/" QUORVANE_CONFIG_MODULE_DIR "/" + platform::kModuleFileName;
  // Looks by name, as the loading itself takes a name (dlopen, LoadLibraryW):
  // no file of the module's is opened or changed here.
  std::error_code error;
  if (!std::filesystem::exists(std::filesystem::u8path(beside), error) &&
      std::filesystem::exists(std::filesystem::u8path(installed), error))
    return installed;
  return beside;
}

std::unique_ptr<ConfigModule> ConfigModule::Load(const std::string& path, std::string* error) {
  std::string why;
  std::unique_ptr<platform::Library> library = platform::Library::Open(path, &why);
  if (!library) {
    *error = "cannot load the module " + path + ": " + why;
    return nullptr;
  }
  std::unique_ptr<ConfigModule> module(new ConfigModule);
  module->export_ = reinterpret_cast<PathEntry>(library->Find("ExportToXml"));
  module->import_ = reinterpret_cast<PathEntry>(library->Find("ImportFromXml"));
  module->advanced_ = reinterpret_cast<OperationEntry>(library->Find("AdvancedOp"));
  const char* missing = !module->export_     ? "ExportToXml"
                        : !module->import_   ? "ImportFromXml"
                        : !module->advanced_ ? "AdvancedOp"
                                             : nullptr;
  if (missing != nullptr) {
    *error = "the module " + path + " has no entry point " + missing;
    return nullptr;
  }
  module->library_ = std::move(library);
  return module;
}

namespace {

// Nothing may run between the entry point's return and the read of the
// last-error value: any library call could overwrite it.
template <typename Call>
CallResult Run(Call call) {
  port::SetLastErrorValue(0);
  int result = call();
  std::uint32_t last_error = port::LastErrorValue();
  return CallResult{result, last_error};
}

}  // namespace

CallResult ConfigModule::ExportToXml(const std::wstring& path) const {
  return Run([&] { return export_(path.c_str()); });
}

CallResult ConfigModule::ImportFromXml(const std::wstring& path) const {
  return Run([&] { return import_(path.c_str()); });
}

CallResult ConfigModule::AdvancedOp(const std::wstring& path, const std::wstring& operation) const {
  return Run([&] { return advanced_(path.c_str(), operation.c_str()); });
}

}  // namespace quorvane_config
