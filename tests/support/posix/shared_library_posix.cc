/*
 * Loads a library with dlopen and looks up its symbols; a null handle_ marks a failed load.
 */
#include <dlfcn.h>

#include <cstdlib>

#include "shared_library.h"

namespace testing_support {

SharedLibrary::SharedLibrary(const std::filesystem::path& path) {
  // With RTLD_NOW an unresolved function fails the load here instead of at its first call.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) error_ = dlerror();
}

SharedLibrary::~SharedLibrary() {
  if (handle_ != nullptr) dlclose(handle_);
}

void* SharedLibrary::Symbol(const char* name) const {
  return handle_ != nullptr ? dlsym(handle_, name) : nullptr;
}

std::filesystem::path ModulePath() {
  const char* bin = std::getenv("MAVRELON_BIN_DIR");
  return std::filesystem::path(bin != nullptr ? bin : ".") / "libmavrelon.so";
}

}  // namespace testing_support
