// The host library's file operations that are the same on both platforms:
// the platform layer's.
#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "port/port.h"
#include "tarnexa/platform.h"

namespace tarnexa::platform {
namespace {

using mavrelon::port::OpenedFile;
using mavrelon::port::PathState;

// What a write of path reaches: the file at the end of its links when there
// is one; when there is none, the name itself, not followed. In a folder that
// others write, a dangling link there is another user's choice of where a
// new file is made, and a file of theirs is not the caller's store.
OpenedFile WriteTarget(const std::wstring& path) {
  OpenedFile found(path.c_str());
  if (found.state() == PathState::kMissing)
    found = mavrelon::port::OpenCompanion(path.c_str(), found);
  if (mavrelon::port::PlantedByAnother(found)) {
    errno = EPERM;
    return OpenedFile();
  }
  return found;
}

constexpr wchar_t kRefusedLinkOnTheWay[] =
    L"a symbolic link on the way belongs to another user, in a folder that others may write; it "
    L"is not followed";

// Notes why the platform layer refused the companion at path or failed on it.
void NoteCompanionError(const std::wstring& path) {
  NoteCompanionRefusal(mavrelon::port::MeetsRefusedLink(path.c_str()) ? kRefusedLinkOnTheWay
                                                                      : OpenCompanionErrorText());
}

}  // namespace

// Readers of the store take no lock: they must never find it missing while a
// writer swaps it. A new store is its user's alone, as the folders made for
// it are (POSIX; Windows gives it the security that its folder passes on).
bool ReplaceWholeFile(const std::wstring& path, const std::string& content) {
  using mavrelon::port::Replacement;
  // The replacement's commit refuses a target that was missing when anything
  // has appeared at its name since, so a link planted later is not followed
  // either.
  const auto replacement =
      Replacement::Create(WriteTarget(path), Replacement::Mode::kBinary,
                          Replacement::NewFile::kOwnerOnly, Replacement::Swap::kNoGap);
  if (!replacement) return false;
  if (!content.empty() &&
      std::fwrite(content.data(), 1, content.size(), replacement->stream()) != content.size())
    return false;
  return replacement->Commit();
}

// Through the platform layer, which never waits on a pipe or a device and
// follows links only as its rule for shared folders allows.
ReadResult ReadWholeFile(const std::wstring& path, std::string* content) {
  content->clear();
  OpenedFile file(path.c_str());
  switch (file.state()) {
    case PathState::kMissing: return ReadResult::kMissing;
    case PathState::kUnreachable:
      return ReachedNothing(path) ? ReadResult::kMissing : ReadResult::kFailed;
    case PathState::kOther: NoteNotARegularFile(path); return ReadResult::kFailed;
    case PathState::kFile: break;
  }
  if (mavrelon::port::PlantedByAnother(file)) {
    errno = EPERM;
    return ReadResult::kFailed;
  }
  std::FILE* stream = file.stream();
  if (stream == nullptr) return ReadResult::kFailed;
  char buffer[16384];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, stream)) > 0) content->append(buffer, n);
  return std::ferror(stream) == 0 ? ReadResult::kRead : ReadResult::kFailed;
}

bool CreateDirectories(const std::wstring& directory) {
  // A zero inside would cut the name short: another folder.
  return directory.find(L'\0') == std::wstring::npos &&
         mavrelon::port::MakeFolderChain(directory.c_str()) != mavrelon::port::FolderMade::kFailed;
}

bool ResolveFilePath(const std::wstring& path, std::wstring* resolved) {
  // A zero inside would cut the name short: another file.
  return path.find(L'\0') == std::wstring::npos &&
         mavrelon::port::ResolvedPath(path.c_str(), resolved);
}

bool IsNewFileThroughLink(const std::wstring& path, std::wstring* why) {
  const OpenedFile found(path.c_str());
  if (found.state() != PathState::kMissing) return false;
  const OpenedFile name = mavrelon::port::OpenCompanion(path.c_str(), found);
  if (name.state() != PathState::kUnreachable) return false;
  *why = OpenCompanionErrorText();
  return true;
}

bool AppendToFile(const std::wstring& path, const std::wstring& store_path,
                  const std::string& bytes) {
  mavrelon::port::AppendedFile file =
      mavrelon::port::OpenCompanionToAppend(path.c_str(), CompanionPrincipal(store_path));
  if (!file.is_open()) {
    NoteCompanionError(path);
    return false;
  }
  const bool written = file.Append(bytes);
  if (!written) NoteCompanionFailure();
  return file.Close() && written;
}

bool RemoveCompanion(const std::wstring& path, const std::wstring& store_path) {
  OpenedFile companion =
      mavrelon::port::OpenCompanion(path.c_str(), CompanionPrincipal(store_path));
  if (companion.state() == PathState::kUnreachable ||
      !mavrelon::port::RemoveCompanion(std::move(companion))) {
    NoteCompanionError(path);
    return false;
  }
  return true;
}

std::unique_ptr<ExclusiveLock> ExclusiveLock::Acquire(const std::wstring& lock_path,
                                                      const std::wstring& store_path,
                                                      std::wstring* error, unsigned wait_ms) {
  // The store's owner (POSIX), whose lock file the rule for companions
  // accepts, and never the store held open while the lock is waited for:
  // Wine renames over no file that a handle holds, so the holder's write
  // would fail.
  mavrelon::port::CompanionLock lock = mavrelon::port::CompanionLock::Acquire(
      lock_path.c_str(), CompanionPrincipal(store_path), wait_ms);
  if (lock.held()) return std::make_unique<ExclusiveLock>(std::move(lock));
  *error = LockRefusalText(lock_path, wait_ms);
  return nullptr;
}

std::wstring HeldElsewhereText(unsigned wait_ms) {
  const std::wstring waited = wait_ms % 1000 == 0 ? std::to_wstring(wait_ms / 1000) + L" seconds"
                                                  : std::to_wstring(wait_ms) + L" milliseconds";
  return L"another process holds the lock; it was waited for " + waited;
}

bool IsPlantedStore(const std::wstring& path, std::wstring* why) {
  const int saved = errno;
  bool planted = false;
  if (mavrelon::port::MeetsRefusedLink(path.c_str())) {
    *why = kRefusedLinkOnTheWay;
    planted = true;
  } else if (mavrelon::port::PlantedByAnother(OpenedFile(path.c_str()))) {
    *why = L"it belongs to another user, in a folder that others may write";
    planted = true;
  }
  errno = saved;
  return planted;
}

}  // namespace tarnexa::platform
