#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "tarnexa/platform.h"
#include "tarnexa/posix/companions_posix.h"
#include "tarnexa/wide_text.h"

namespace tarnexa::platform {
namespace {

// flock, not fcntl: its lock belongs to the open file description, so two
// holders in one process exclude each other as two processes do, and closing
// some other descriptor of the file does not drop it. It needs no write
// access, so a lock file that someone else made serves for reading.
class FlockLock final : public ExclusiveLock {
 public:
  explicit FlockLock(int fd) : fd_(fd) {}
  ~FlockLock() override { ::close(fd_); }  // closing releases the lock

 private:
  int fd_;
};

constexpr int kOpenFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// The lock file, made when missing and then given the store's owner, so that
// a privileged writer does not lock the store's owner out of their own store.
int OpenLockFile(const std::string& path, const std::wstring& store_path) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    int fd = ::open(path.c_str(), kOpenFlags);
    if (fd >= 0 || errno != ENOENT) return fd;
    fd = ::open(path.c_str(), kOpenFlags | O_CREAT | O_EXCL, 0600);
    if (fd >= 0) {
      uid_t owner;
      gid_t group;
      if (StoreOwner(store_path, &owner, &group) && owner != ::geteuid() &&
          ::fchown(fd, owner, group) != 0) {
        // Not ours to give away: the lock stays the caller's.
      }
      return fd;
    }
    if (errno != EEXIST) return -1;  // else made by another writer meanwhile
  }
  return -1;
}

}  // namespace

std::unique_ptr<ExclusiveLock> ExclusiveLock::Acquire(const std::wstring& lock_path,
                                                      const std::wstring& store_path,
                                                      std::wstring* error) {
  std::string narrow;
  if (!NarrowPath(lock_path, &narrow)) {
    *error = L"the path has no exact form";
    return nullptr;
  }
  if (!CompanionName(lock_path, &narrow)) {
    *error = LastCompanionErrorText();
    return nullptr;
  }
  const int fd = OpenLockFile(narrow, store_path);
  if (fd < 0) {
    *error =
        errno == ELOOP ? L"a symbolic link is there, and it is not followed" : LastFileErrorText();
    return nullptr;
  }
  if (!AcceptCompanion(fd, store_path)) {
    *error = LastCompanionErrorText();
    ::close(fd);
    return nullptr;
  }
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) {
      *error = LastFileErrorText();
      ::close(fd);
      return nullptr;
    }
  }
  return std::make_unique<FlockLock>(fd);
}

}  // namespace tarnexa::platform
