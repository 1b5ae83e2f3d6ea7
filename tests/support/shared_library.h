// A dynamic library loaded at run time, as a host loads the module.
#ifndef MAVRELON_TESTS_SHARED_LIBRARY_H_
#define MAVRELON_TESTS_SHARED_LIBRARY_H_

#include <filesystem>
#include <string>

namespace testing_support {

class SharedLibrary {
 public:
  explicit SharedLibrary(const std::filesystem::path& path);
  ~SharedLibrary();
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  bool loaded() const { return handle_ != nullptr; }
  const std::string& error() const { return error_; }
  void* Symbol(const char* name) const;

  template <typename Function>
  Function* Get(const char* name) const {
    return reinterpret_cast<Function*>(Symbol(name));
  }

 private:
  void* handle_ = nullptr;
  std::string error_;
};

// The file name of the module in the build's bin folder.
std::filesystem::path ModulePath();

}  // namespace testing_support

#endif  // MAVRELON_TESTS_SHARED_LIBRARY_H_
