#include "scratch.h"

#include <cstdio>
#include <random>
#include <system_error>

#include "port/port.h"
#include "report.h"

namespace quorvane_config {

namespace fs = std::filesystem;
namespace port = mavrelon::port;

std::unique_ptr<ScratchFolder> ScratchFolder::Create(std::string* error) {
  std::error_code code;
  // Only a name is taken from here: the folder under it is opened, and the
  // new one made, by the platform layer.
  fs::path base = fs::temp_directory_path(code);
  if (code) {
    *error = "no temporary folder: " + code.message();
    return nullptr;
  }
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path candidate = base / ("quorvane-config-" + std::to_string(random()));
    // The copy of the store is no one else's, not for an instant: what
    // another user put in a folder open to all would be taken for the copy.
    port::PrivateFolder held;
    const port::FolderMade made =
        port::MakePrivateFolder(port::ExactWidePathOrEmpty(candidate.u8string()).c_str(), &held);
    if (made == port::FolderMade::kMade) {
      auto folder = std::unique_ptr<ScratchFolder>(new ScratchFolder(candidate, std::move(held)));
      // A umask may have taken the owner's own bits; this gives them back.
      if (folder->folder_.TakeOwnerBits()) return folder;
      code = std::error_code(static_cast<int>(port::LastErrorValue()), std::system_category());
      *error = "cannot restrict " + candidate.u8string() + ": " + code.message();
      return nullptr;
    }
    if (made == port::FolderMade::kFailed) {  // not a name clash
      code = std::error_code(static_cast<int>(port::LastErrorValue()), std::system_category());
      break;
    }
  }
  *error = "cannot make a folder under " + base.u8string() +
           (code ? ": " + code.message() : std::string());
  return nullptr;
}

// Nothing to say when it cannot all go: a folder of the owner's alone is left
// in the temporary folder, as a kill leaves it.
ScratchFolder::~ScratchFolder() { folder_.Remove(); }

std::string ScratchFolder::Write(const std::string& name, const std::string& bytes) const {
  using mavrelon::port::Replacement;
  const std::string path = (path_ / name).u8string();
  const std::unique_ptr<Replacement> file =
      Replacement::Create(port::ExactWidePathOrEmpty(path).c_str(), Replacement::Mode::kBinary,
                          Replacement::NewFile::kOwnerOnly, Replacement::Swap::kNoGap);
  if (!file) return std::string();
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file->stream()) != bytes.size())
    return std::string();
  return file->Commit() ? path : std::string();
}

std::unique_ptr<ScratchCopy> CopyStoreUnderLock(const std::string& unchanged) {
  auto copy = std::make_unique<ScratchCopy>();
  std::string error;
  copy->folder = ScratchFolder::Create(&error);
  if (!copy->folder) {
    Error("cannot make a scratch copy of the settings store: " + error + unchanged);
    return nullptr;
  }
  copy->path = (copy->folder->path() / "store.json").u8string();
  // The copy is made under the lock, so that no other writer's change falls
  // between the copy and the commit.
  copy->transaction = StoreTransaction::Begin(&error);
  if (!copy->transaction) {
    Error("cannot lock the settings store: " + error + unchanged);
    return nullptr;
  }
  if (copy->transaction->CopyTo(copy->path, &error) == StoreTransaction::kFailed) {
    Error("cannot copy the settings store: " + error + unchanged);
    return nullptr;
  }
  // Members are destroyed in reverse order, so the transaction goes before the folder holding its
  // copy.
  return copy;
}

}  // namespace quorvane_config
