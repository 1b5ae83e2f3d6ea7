// Companion files on POSIX: the final name is looked at, never through.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "port/fault_seam.h"
#include "port/port.h"
#include "port/posix/opened_file.h"

namespace mavrelon::port {
namespace {

using fault_seam::Through;

// How many times an append looks at the name again when what it opened is
// not the file it checked: each time another process put a file there.
constexpr int kAppendAttempts = 8;

// O_NONBLOCK: a pipe put at the name since the check is not waited for; the
// identity check then refuses it.
constexpr int kAppendFlags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

struct FreeDeleter {
  void operator()(char* p) const { std::free(p); }
};

// The resolved folder and the final name of path; false for a name that is
// no file's (".", "..", empty).
bool SplitResolved(const std::string& path, std::string* folder, std::string* name) {
  const std::size_t slash = path.find_last_of('/');
  *name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name->empty() || *name == "." || *name == "..") return false;
  const std::string parent =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const std::unique_ptr<char, FreeDeleter> resolved(::realpath(parent.c_str(), nullptr));
  if (!resolved) return false;
  folder->assign(resolved.get());
  return true;
}

}  // namespace

OpenedFile OpenCompanion(const wchar_t* path, const OpenedFile& principal) {
  std::string narrow, folder, name;
  if (!ExactNarrowPath(path, &narrow) || !SplitResolved(narrow, &folder, &name))
    return OpenedFile();
  OpenedFile opened(path);
  const OpenedFile::Impl* impl = opened.impl();
  // OpenedFile follows every link; one at the final name shows as a file
  // found elsewhere, and one that appeared after it looked as kOther.
  if (impl == nullptr || impl->state == PathState::kUnreachable) return opened;
  if (impl->folder_path != folder || impl->name != name) {
    errno = ELOOP;
    return OpenedFile();
  }
  if (impl->state == PathState::kOther) {
    errno = EINVAL;
    return OpenedFile();
  }
  if (impl->state == PathState::kFile && impl->info.st_uid != ::geteuid()) {
    const OpenedFile::Impl* owner = principal.impl();
    if (owner == nullptr || owner->state != PathState::kFile ||
        owner->info.st_uid != impl->info.st_uid) {
      errno = EPERM;
      return OpenedFile();
    }
  }
  return opened;
}

bool PlantedByAnother(const OpenedFile& file) {
  const OpenedFile::Impl* impl = file.impl();
  if (impl == nullptr || impl->state != PathState::kFile) return false;
  struct stat folder;
  if (::fstat(impl->folder, &folder) != 0) return true;  // cannot be told: not taken
  if ((folder.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH)) return false;
  return impl->info.st_uid != ::geteuid() && impl->info.st_uid != folder.st_uid;
}

bool TakeMetadataOf(Replacement& replacement, const OpenedFile& principal) {
  std::FILE* stream = replacement.stream();
  if (stream == nullptr) return false;
  const int fd = ::fileno(stream);
  const OpenedFile::Impl* impl = principal.impl();
  // What the replaced companion had is not the principal's: its ACL goes.
  ::fremovexattr(fd, "system.posix_acl_access");
  const bool found = impl != nullptr && impl->state == PathState::kFile;
  const mode_t mode = found ? (impl->info.st_mode & 0777) | S_IWUSR : 0600;
  if (found && ::fchown(fd, impl->info.st_uid, impl->info.st_gid) != 0)
    ::fchown(fd, static_cast<uid_t>(-1), impl->info.st_gid);
  return Through(-1, [&] { return ::fchmod(fd, mode); }) == 0;
}

bool AppendedFile::Append(const std::string& bytes) {
  if (!is_open()) {
    errno = EBADF;
    return false;
  }
  const int fd = static_cast<int>(handle_);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const char* rest = bytes.data() + done;
    const std::size_t size = bytes.size() - done;
    const ssize_t n = Through(
        ssize_t{-1}, [&] { return ::write(fd, rest, size); },
        [&] {
          static_cast<void>(::write(fd, rest, size / 2));
          errno = ENOSPC;
          return ssize_t{-1};
        });
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool AppendedFile::Close() {
  if (!is_open()) {
    errno = EBADF;
    return false;
  }
  const int fd = static_cast<int>(std::exchange(handle_, -1));
  return ::close(fd) == 0 || errno == EINTR;  // after EINTR the descriptor is gone
}

// The descriptor is opened by the name in the folder that the check opened,
// and kept only when it is the file checked; a missing file is made there
// exclusively, so what is made is ours and needs no check.
AppendedFile OpenCompanionToAppend(const wchar_t* path, const OpenedFile& principal) {
  for (int attempt = 0; attempt < kAppendAttempts; ++attempt) {
    const OpenedFile found = OpenCompanion(path, principal);
    const OpenedFile::Impl* impl = found.impl();
    if (impl == nullptr || found.state() == PathState::kUnreachable) return AppendedFile();
    if (found.state() != PathState::kFile && found.state() != PathState::kMissing) {
      errno = EINVAL;
      return AppendedFile();
    }
    if (found.state() == PathState::kMissing) {
      const int fd = Through(-1, [&] {
        return ::openat(impl->folder, impl->name.c_str(), kAppendFlags | O_CREAT | O_EXCL, 0600);
      });
      if (fd >= 0) return AppendedFile(fd);
      if (errno != EEXIST) return AppendedFile();
      continue;  // made meanwhile by another: checked as anything found
    }
    const int fd =
        Through(-1, [&] { return ::openat(impl->folder, impl->name.c_str(), kAppendFlags); });
    if (fd < 0) {
      // Gone since, or a link in its place: looked at again.
      if (errno == ENOENT || errno == ELOOP) continue;
      return AppendedFile();
    }
    struct stat opened;
    if (Through(-1, [&] { return ::fstat(fd, &opened); }) != 0) {
      const int why = errno;
      ::close(fd);
      errno = why;
      return AppendedFile();
    }
    if (SameFile(opened, impl->info)) return AppendedFile(fd);
    ::close(fd);
  }
  errno = EBUSY;
  return AppendedFile();
}

// The pin that companion holds keeps the checked file's inode, so no other
// file can have its identity by the fstatat.
bool RemoveCompanion(OpenedFile companion) {
  if (std::FILE* stream = companion.ReleaseStream()) std::fclose(stream);
  const OpenedFile::Impl* impl = companion.impl();
  if (companion.state() == PathState::kMissing) return true;
  if (impl == nullptr || companion.state() != PathState::kFile) {
    errno = EINVAL;
    return false;
  }
  struct stat now;
  if (Through(-1, [&] {
        return ::fstatat(impl->folder, impl->name.c_str(), &now, AT_SYMLINK_NOFOLLOW);
      }) != 0)
    return errno == ENOENT;
  if (!SameFile(now, impl->info)) {
    errno = ESTALE;
    return false;
  }
  if (Through(-1, [&] { return ::unlinkat(impl->folder, impl->name.c_str(), 0); }) == 0)
    return true;
  return errno == ENOENT;
}

}  // namespace mavrelon::port
