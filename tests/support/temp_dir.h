// A fresh folder for one test, removed with everything in it afterwards.
#ifndef MAVRELON_TESTS_TEMP_DIR_H_
#define MAVRELON_TESTS_TEMP_DIR_H_

#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }
  // Names of what the folder holds, sorted.
  std::vector<std::string> Entries() const;

 private:
  std::filesystem::path path_;
};

}  // namespace testing_support

#endif  // MAVRELON_TESTS_TEMP_DIR_H_
