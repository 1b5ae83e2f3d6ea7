// A folder of its own for the scratch copy of the store that an import works
// on, under the system's temporary folder.
#ifndef QUORVANE_CONFIG_SCRATCH_H_
#define QUORVANE_CONFIG_SCRATCH_H_

#include <filesystem>
#include <memory>
#include <string>

namespace quorvane_config {

// Removed with everything in it when the object goes.
class ScratchFolder {
 public:
  // Null when none can be made; *error then says why.
  static std::unique_ptr<ScratchFolder> Create(std::string* error);
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder();

  const std::filesystem::path& path() const { return path_; }

 private:
  explicit ScratchFolder(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
};

}  // namespace quorvane_config

#endif  // QUORVANE_CONFIG_SCRATCH_H_
