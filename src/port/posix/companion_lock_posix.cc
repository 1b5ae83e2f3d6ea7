// The companion lock on POSIX: flock, not fcntl. Its lock belongs to the
// open file description, so two holders in one process exclude each other as
// two processes do, and closing some other descriptor of the file does not
// drop it. It needs no write access.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include "port/fault_seam.h"
#include "port/port.h"
#include "port/posix/opened_file.h"

namespace mavrelon::port {
namespace {

using fault_seam::Through;

// Each new attempt means that another writer made the file, or took it
// away, between the look and the make.
constexpr int kOpenAttempts = 8;

// A descriptor of its own of the file that companion found and opened for
// reading, whose identity the platform layer checked; -1 when it was not
// readable (errno says why).
int TakeDescriptor(OpenedFile* companion) {
  std::FILE* stream = companion->ReleaseStream();
  if (stream == nullptr) return -1;
  const int fd = ::fcntl(::fileno(stream), F_DUPFD_CLOEXEC, 0);
  const int why = errno;
  std::fclose(stream);
  errno = why;
  return fd;
}

// Whoever may open the lock file may hold its lock, and every writer of the
// principal waits for them: only those who may write the principal may open
// it. Someone who opened it before keeps their descriptor: the bounded wait
// is what keeps them from stalling the writers for ever.
void KeepToTheWriters(int fd, const struct stat& lock, const OpenedFile& principal) {
  mode_t keep = S_IRWXU;
  const OpenedFile::Impl* owner = principal.impl();
  if (owner != nullptr && owner->state == PathState::kFile) {
    if ((owner->info.st_mode & S_IWOTH) != 0) keep |= S_IRWXO;
    if ((owner->info.st_mode & S_IWGRP) != 0 && lock.st_gid == owner->info.st_gid) keep |= S_IRWXG;
  }
  if ((lock.st_mode & 0777 & ~keep) == 0) return;
  if (::fchmod(fd, lock.st_mode & 07777 & (keep | 07000)) != 0) {
    // Not the process's to change: the bound still holds.
  }
}

// The lock file, made when missing and then given the principal's owner, so
// that a privileged writer does not lock that owner out of their own file.
int OpenLockFile(const wchar_t* path, const OpenedFile& principal) {
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    OpenedFile companion = OpenCompanion(path, principal);
    const OpenedFile::Impl* impl = companion.impl();
    switch (companion.state()) {
      case PathState::kUnreachable: return -1;  // errno says why
      case PathState::kOther: errno = EINVAL; return -1;
      case PathState::kFile: {
        const int fd = TakeDescriptor(&companion);
        if (fd >= 0) KeepToTheWriters(fd, impl->info, principal);
        return fd;
      }
      case PathState::kMissing: break;
    }
    // O_EXCL makes nothing through a link, not even one that leads nowhere.
    const int fd = Through(-1, [&] {
      return ::openat(impl->folder, impl->name.c_str(),
                      O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                      0600);
    });
    if (fd >= 0) {
      const OpenedFile::Impl* owner = principal.impl();
      if (owner != nullptr && owner->state == PathState::kFile &&
          owner->info.st_uid != ::geteuid() &&
          ::fchown(fd, owner->info.st_uid, owner->info.st_gid) != 0) {
        // Not ours to give away: the lock file stays the process's.
      }
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  errno = EBUSY;
  return -1;
}

}  // namespace

CompanionLock CompanionLock::Acquire(const wchar_t* path, const OpenedFile& principal,
                                     unsigned wait_ms) {
  const LockDeadline deadline(wait_ms);
  const int fd = OpenLockFile(path, principal);
  if (fd < 0) return CompanionLock();
  for (;;) {
    if (Through(-1, [&] { return ::flock(fd, LOCK_EX | LOCK_NB); }) == 0) return CompanionLock(fd);
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK && deadline.Pause()) continue;
    const int why = errno;
    ::close(fd);
    errno = why;
    return CompanionLock();
  }
}

void CompanionLock::Release() noexcept {
  if (handle_ == -1) return;
  ::close(static_cast<int>(std::exchange(handle_, -1)));  // closing gives the lock back
}

}  // namespace mavrelon::port
