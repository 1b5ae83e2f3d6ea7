// POSIX: arguments and paths are already bytes; dlopen loads the module.
#include <dlfcn.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform.h"

namespace quorvane_config::platform {

const char kModuleFileName[] = "libmavrelon.so";

std::vector<std::string> Arguments(int argc, char** argv, std::string* refusal) {
  refusal->clear();
  return std::vector<std::string>(argv, argv + argc);
}

void PrepareConsole() {}

int TerminalColumns() {
  struct winsize size {};
  if (!isatty(STDOUT_FILENO) || ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

std::string ExecutableFolder() {
  std::string buffer(256, '\0');
  for (;;) {
    ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return std::string();
    if (static_cast<size_t>(length) < buffer.size()) {
      buffer.resize(static_cast<size_t>(length));
      break;
    }
    buffer.resize(buffer.size() * 2);  // may have been cut short
  }
  std::string::size_type slash = buffer.rfind('/');
  if (slash == std::string::npos) return std::string();
  return buffer.substr(0, slash == 0 ? 1 : slash);
}

namespace {

class PosixLibrary final : public Library {
 public:
  explicit PosixLibrary(void* handle) : handle_(handle) {}
  ~PosixLibrary() override { dlclose(handle_); }

  Function Find(const char* name) override {
    // dlsym gives an object pointer; POSIX guarantees that it converts back
    // to the function that it names.
    return reinterpret_cast<Function>(dlsym(handle_, name));
  }

 private:
  void* handle_;
};

}  // namespace

std::unique_ptr<Library> Library::Open(const std::string& path, std::string* error) {
  // A name without a slash would send dlopen searching the library path; the
  // host means exactly this file.
  std::string exact = path.find('/') == std::string::npos ? "./" + path : path;
  void* handle = dlopen(exact.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    *error = why != nullptr ? why : "unknown error";
    return nullptr;
  }
  return std::make_unique<PosixLibrary>(handle);
}

std::optional<std::string> GetVariable(const char* name) {
  const char* value = getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

bool SetVariable(const char* name, const std::string& value) {
  return setenv(name, value.c_str(), 1) == 0;
}

bool UnsetVariable(const char* name) { return unsetenv(name) == 0; }

std::optional<std::uintmax_t> StreamSize(std::FILE* stream) {
  struct stat info;
  if (::fstat(::fileno(stream), &info) != 0 || info.st_size < 0) return std::nullopt;
  return static_cast<std::uintmax_t>(info.st_size);
}

bool SeekStream(std::FILE* stream, std::uintmax_t offset) {
  return ::fseeko(stream, static_cast<off_t>(offset), SEEK_SET) == 0;
}

}  // namespace quorvane_config::platform
