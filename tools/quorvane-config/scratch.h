// A folder of the tool's own under the system's temporary folder, readable
// by its owner alone: for the scratch copy of the store that an import or a
// set works on, standard input, and the other files a command makes on the
// way.
#ifndef QUORVANE_CONFIG_SCRATCH_H_
#define QUORVANE_CONFIG_SCRATCH_H_

#include <filesystem>
#include <memory>
#include <string>

#include "port/port.h"
#include "store.h"

namespace quorvane_config {

// Removed with everything in it when the object goes, by the platform layer,
// which removes the folder it made and what is in it, never what a link in it
// or a folder swapped in under its name holds.
class ScratchFolder {
 public:
  // Null when none can be made; *error then says why.
  static std::unique_ptr<ScratchFolder> Create(std::string* error);
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder();

  const std::filesystem::path& path() const { return path_; }

  // Makes the file name in this folder holding bytes, through the platform
  // layer's replacement (its owner's alone), and gives its path; empty when
  // it cannot be written.
  std::string Write(const std::string& name, const std::string& bytes) const;

 private:
  ScratchFolder(std::filesystem::path path, mavrelon::port::PrivateFolder folder)
      : path_(std::move(path)), folder_(std::move(folder)) {}
  std::filesystem::path path_;
  mavrelon::port::PrivateFolder folder_;
};

// The store held under its lock, with a copy of it in a scratch folder that a
// command changes and then commits with transaction->ReplaceFrom(path): a
// kill at any moment leaves the store as it was or as the commit made it.
struct ScratchCopy {
  std::unique_ptr<ScratchFolder> folder;
  std::unique_ptr<StoreTransaction> transaction;
  std::string path;  // of the copy; no file there when the store has none
};

// Null after an error, which it reports with unchanged appended (what the
// failure left of the store, as the caller's message has it).
std::unique_ptr<ScratchCopy> CopyStoreUnderLock(const std::string& unchanged);

}  // namespace quorvane_config

#endif  // QUORVANE_CONFIG_SCRATCH_H_
