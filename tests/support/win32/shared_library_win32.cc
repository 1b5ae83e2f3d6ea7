/*
 * Loads a DLL and looks up its exports, keeping the HMODULE in handle_ as a plain pointer.
 */
#include <windows.h>

#include <cstdlib>

#include "shared_library.h"

namespace testing_support {

SharedLibrary::SharedLibrary(const std::filesystem::path& path) {
  handle_ = reinterpret_cast<void*>(LoadLibraryW(path.c_str()));
  if (handle_ == nullptr) error_ = "LoadLibraryW failed with " + std::to_string(GetLastError());
}

SharedLibrary::~SharedLibrary() {
  if (handle_ != nullptr) FreeLibrary(reinterpret_cast<HMODULE>(handle_));
}

// Null stands both for a name that is not exported and for a library that did not load.
void* SharedLibrary::Symbol(const char* name) const {
  if (handle_ == nullptr) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(handle_), name));
}

std::filesystem::path ModulePath() {
  // Without the variable the path is relative to the current folder.
  const char* bin = std::getenv("MAVRELON_BIN_DIR");
  return std::filesystem::path(bin != nullptr ? bin : ".") / "mavrelon.dll";
}

}  // namespace testing_support
