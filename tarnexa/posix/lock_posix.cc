#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "port/port.h"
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

// Whoever may open the lock file may hold its lock, and every writer of the
// store waits for them: only those who may write the store may open it. A
// lock file that others may open too (made so by hand, or by a careless
// umask elsewhere) loses their bits when the caller may change them; a class
// (group, others) that may write the store keeps its own. Someone who opened
// it before keeps their descriptor: the bounded wait is what keeps them from
// stalling the writers for ever.
void KeepToTheStoresWriters(int fd, const std::wstring& store_path) {
  struct stat lock;
  if (::fstat(fd, &lock) != 0) return;
  mode_t keep = S_IRWXU;
  std::string narrow;
  struct stat store;
  if (NarrowPath(store_path, &narrow) && ::stat(narrow.c_str(), &store) == 0) {
    if ((store.st_mode & S_IWOTH) != 0) keep |= S_IRWXO;
    if ((store.st_mode & S_IWGRP) != 0 && lock.st_gid == store.st_gid) keep |= S_IRWXG;
  }
  if ((lock.st_mode & 0777 & ~keep) == 0) return;
  if (::fchmod(fd, lock.st_mode & 07777 & (keep | 07000)) != 0) {
    // Not the caller's to change: the bound still holds.
  }
}

}  // namespace

std::unique_ptr<ExclusiveLock> ExclusiveLock::Acquire(const std::wstring& lock_path,
                                                      const std::wstring& store_path,
                                                      std::wstring* error, unsigned wait_ms) {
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
  KeepToTheStoresWriters(fd, store_path);
  const mavrelon::port::LockDeadline deadline(wait_ms);
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK && deadline.Pause()) continue;
    *error = errno == EWOULDBLOCK ? HeldElsewhereText(wait_ms) : LastFileErrorText();
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<FlockLock>(fd);
}

}  // namespace tarnexa::platform
