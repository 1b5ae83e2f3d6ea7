// The POSIX replacement: a new file in the target's folder, renamed over it.
//
// rename() within one folder is atomic, so a reader sees the old file or the
// new one, never a mix; the new file is synced before the rename so that a
// crash after it cannot leave an empty or short file under the target's name.
// Everything happens relative to the folder that was opened when the target
// was resolved: a path swapped for a link in between cannot aim the write.

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "port/fault_seam.h"
#include "port/port.h"
#include "port/posix/opened_file.h"

namespace mavrelon::port {
namespace {

using fault_seam::Through;

constexpr mode_t kNewFileMode = 0666;
constexpr char kAccessAcl[] = "system.posix_acl_access";

// "/proc/self/fd/N": names what a descriptor refers to, for the calls that
// take a path. Fixed size: the commit allocates nothing.
struct FdPath {
  explicit FdPath(int fd) { std::snprintf(text, sizeof text, "/proc/self/fd/%d", fd); }
  char text[32];
};

// The process's umask without changing it, which umask() cannot do without a
// window in which another thread's files get the wrong bits.
bool CurrentUmask(mode_t* mask) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.compare(0, 6, "Umask:") != 0) continue;
    *mask = static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8)) & 0777;
    return true;
  }
  return false;
}

// Best effort, as the owner: security.* and trusted.* need privileges that a
// save need not have. An access ACL that the new file inherited from the
// folder's default ACL, and that the target lacks, is removed so that it
// grants nobody more than the target did.
void CopyExtendedAttributes(int folder, const std::string& name, const struct stat& target,
                            int to) {
  const int from =
      ::openat(folder, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  struct stat info;
  if (from < 0) return;
  std::vector<char> names;
  ssize_t size = -1;
  if (::fstat(from, &info) == 0 && info.st_dev == target.st_dev && info.st_ino == target.st_ino) {
    size = ::flistxattr(from, nullptr, 0);
    if (size > 0) {
      names.resize(static_cast<std::size_t>(size));
      size = ::flistxattr(from, names.data(), names.size());
    }
  }
  bool had_access_acl = false;
  std::vector<char> value;
  for (ssize_t at = 0; at < size;) {
    const char* attribute = names.data() + at;
    at += static_cast<ssize_t>(std::strlen(attribute)) + 1;
    had_access_acl = had_access_acl || std::strcmp(attribute, kAccessAcl) == 0;
    ssize_t length = ::fgetxattr(from, attribute, nullptr, 0);
    if (length < 0) continue;
    value.resize(static_cast<std::size_t>(length));
    length = ::fgetxattr(from, attribute, value.data(), value.size());
    if (length >= 0) ::fsetxattr(to, attribute, value.data(), static_cast<std::size_t>(length), 0);
  }
  ::close(from);
  if (size >= 0 && !had_access_acl) ::fremovexattr(to, kAccessAcl);
}

// Whether an unnamed file can be given a name later: through /proc, which a
// process that changed its user may not read, or by a privilege.
bool CanLinkUnnamed(int fd) {
  char target[64];
  return ::readlink(FdPath(fd).text, target, sizeof target) > 0;
}

// Gives an unnamed file a name in folder. EEXIST when the name is taken.
bool LinkUnnamed(int fd, int folder, const char* name) {
  if (Through(-1, [&] {
        return ::linkat(AT_FDCWD, FdPath(fd).text, folder, name, AT_SYMLINK_FOLLOW);
      }) == 0)
    return true;
  if (errno != ENOENT) return false;  // no /proc: the call that needs a privilege
  return ::linkat(fd, "", folder, name, AT_EMPTY_PATH) == 0;
}

// The number that entry carries after prefix, when it is written as an unnamed
// file's name is (Open): decimal digits alone, without a leading zero.
bool NumberAfter(const char* entry, const std::string& prefix, unsigned long long* number) {
  if (std::strncmp(entry, prefix.c_str(), prefix.size()) != 0) return false;
  const char* digits = entry + prefix.size();
  if (*digits < '1' || *digits > '9') return false;
  unsigned long long value = 0;
  for (const char* p = digits; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9' || value > (ULLONG_MAX - 9) / 10) return false;
    value = value * 10 + static_cast<unsigned long long>(*p - '0');
  }
  *number = value;
  return true;
}

// What a commit killed after it named its finished file and before the
// rename left in folder for the target name: ".NAME.<n>", n being that very
// file's inode number. Only such a file is removed, and only when it is a
// regular file of the caller's with no other name; a file whose number is
// not its name's (a backup of the user's, ".NAME.20240101") is not one. All
// through the folder that was opened, never following a link; a folder that
// may not be listed keeps them. Writers of one target serialise (the
// writers' lock, the store's lock), so none of them is in its commit now.
void RemoveLeftovers(int folder, const std::string& name) {
  const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return;
  DIR* entries = ::fdopendir(listing);
  if (entries == nullptr) {
    ::close(listing);
    return;
  }
  const std::string prefix = "." + name + ".";
  const uid_t self = ::geteuid();
  while (const dirent* entry = ::readdir(entries)) {
    unsigned long long number = 0;
    struct stat info;
    if (!NumberAfter(entry->d_name, prefix, &number) ||
        ::fstatat(folder, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
      continue;
    if (S_ISREG(info.st_mode) && info.st_uid == self && info.st_nlink == 1 &&
        static_cast<unsigned long long>(info.st_ino) == number)
      Through(-1, [&] { return ::unlinkat(folder, entry->d_name, 0); });
  }
  ::closedir(entries);
}

// Invariant: stream_ is open until Commit or destruction; while temp_named_
// is set, temp_ names a file of ours in folder_ that the destructor removes.
// folder_ and pinned_ are descriptors of our own (duplicates).
class PosixReplacement final : public Replacement {
 public:
  PosixReplacement(int folder, int pinned, const OpenedFile::Impl& target,
                   Replacement::NewFile new_file)
      : new_mode_(new_file == NewFile::kOwnerOnly ? 0600 : kNewFileMode),
        folder_(folder),
        folder_path_(target.folder_path),
        pinned_(pinned),
        name_(target.name),
        existed_(target.state == PathState::kFile),
        target_(target.info) {}
  PosixReplacement(const PosixReplacement&) = delete;
  PosixReplacement& operator=(const PosixReplacement&) = delete;

  ~PosixReplacement() override {
    if (stream_ != nullptr) std::fclose(stream_);
    if (temp_named_) Through(-1, [&] { return ::unlinkat(folder_, temp_.c_str(), 0); });
    if (pinned_ >= 0) ::close(pinned_);
    ::close(folder_);
  }

  // The new file, made readable by its owner alone and then given the
  // target's metadata before any content goes in.
  bool Open(TemporaryKind kind) {
    RemoveLeftovers(folder_, name_);
    int fd = -1;
    if (kind == TemporaryKind::kUnnamedWherePossible) {
      // A new target: the kernel applies the umask (or the folder's default
      // ACL) as for any new file; the file has no name, so nobody can open it.
      fd = Through(-1, [&] {
        return ::openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC,
                        existed_ ? 0600 : new_mode_);
      });
      // Old kernels take O_TMPFILE for O_DIRECTORY (EISDIR); some file
      // systems have no unnamed files.
      if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return false;
      if (fd >= 0 && !CanLinkUnnamed(fd)) {
        ::close(fd);
        fd = -1;
      }
    }
    struct stat made;
    if (fd >= 0) {
      unnamed_ = true;
      if (Through(-1, [&] { return ::fstat(fd, &made); }) != 0) return Fail(fd);
      // Unique in the folder while the file lives: a file left by a crash
      // holds its own inode number, so its name cannot be this one.
      temp_ = "." + name_ + "." + std::to_string(made.st_ino);
    } else {
      std::string path = folder_path_ + "/." + name_ + ".XXXXXX";
      fd = Through(-1, [&] { return ::mkostemp(&path[0], O_CLOEXEC); });  // 0600
      if (fd < 0) return false;
      temp_ = path.substr(path.rfind('/') + 1);
      // By path, so the folder may have been swapped since it was opened:
      // the file must be in the folder that was.
      struct stat there;
      if (Through(-1, [&] { return ::fstat(fd, &made); }) != 0 ||
          Through(-1,
                  [&] { return ::fstatat(folder_, temp_.c_str(), &there, AT_SYMLINK_NOFOLLOW); }) !=
              0 ||
          there.st_dev != made.st_dev || there.st_ino != made.st_ino) {
        ::unlink(path.c_str());
        return Fail(fd);
      }
      temp_named_ = true;
      mode_t mask = 077;
      if (!existed_ && new_mode_ != 0600 && CurrentUmask(&mask) &&
          ::fchmod(fd, new_mode_ & ~mask) != 0)
        return Fail(fd);
    }
    if (existed_) {
      // The owner first: changing it clears set-id bits that fchmod restores.
      // Only a privileged process can give a file away; anyone else may
      // still keep the group if they belong to it, as sed -i does. Neither is
      // a reason to refuse the save.
      if (::fchown(fd, target_.st_uid, target_.st_gid) != 0)
        ::fchown(fd, static_cast<uid_t>(-1), target_.st_gid);
      CopyExtendedAttributes(folder_, name_, target_, fd);
      if (Through(-1, [&] { return ::fchmod(fd, target_.st_mode & 07777); }) != 0) return Fail(fd);
    }
    stream_ = ::fdopen(fd, "w");
    return stream_ != nullptr || Fail(fd);
  }

  std::FILE* stream() override { return stream_; }

  // Allocates nothing: a failure of memory must not be reported after the
  // rename has replaced the target.
  bool Commit() override {
    const bool ok = Steps();
    if (!ok && temp_named_) {
      Through(-1, [&] { return ::unlinkat(folder_, temp_.c_str(), 0); });
      temp_named_ = false;
    }
    return ok;
  }

 private:
  bool Steps() {
    if (stream_ == nullptr) return false;
    std::FILE* stream = stream_;
    stream_ = nullptr;
    const int fd = ::fileno(stream);
    bool ok = std::ferror(stream) == 0 && Flush(stream, fd) == 0 &&
              Through(-1, [&] { return ::fsync(fd); }) == 0;
    if (ok && unnamed_) {
      // A new target gets the file's name in one step, which fails if
      // anything appeared there since it was found missing.
      ok = LinkUnnamed(fd, folder_, existed_ ? temp_.c_str() : name_.c_str());
      temp_named_ = ok && existed_;
    }
    ok = std::fclose(stream) == 0 && ok;
    if (!ok) return false;
    if (unnamed_ && !existed_) return Done();
    if (existed_ ? !StillTheTarget() || Through(-1,
                                                [&] {
                                                  return ::renameat(folder_, temp_.c_str(), folder_,
                                                                    name_.c_str());
                                                }) != 0
                 : !RenameIfNothingThere())
      return false;
    temp_named_ = false;
    return Done();
  }

  // The stream's bytes to the file. A write cut short puts half of what the
  // file holds by then in it, as a disk that fills midway.
  static int Flush(std::FILE* stream, int fd) {
    return Through(
        EOF, [&] { return std::fflush(stream); },
        [&] {
          struct stat written;
          if (std::fflush(stream) == 0 && ::fstat(fd, &written) == 0)
            static_cast<void>(::ftruncate(fd, written.st_size / 2));
          errno = ENOSPC;
          return EOF;
        });
  }

  bool Fail(int fd) {
    ::close(fd);
    return false;
  }

  // The name still denotes the file that was found, unchanged since, and the
  // process may still write it: one made read-only since is left alone, as
  // at Create. An editor that writes in place (">>", "cat edited >") keeps
  // the inode; its write changes the size or the change time, which the
  // kernel sets on every write and which no one can set back. Same size and
  // same change time to the nanosecond: no write since, unless two fell in
  // one tick of the file system's clock.
  bool StillTheTarget() const {
    struct stat now;
    return Through(-1,
                   [&] { return ::fstatat(folder_, name_.c_str(), &now, AT_SYMLINK_NOFOLLOW); }) ==
               0 &&
           S_ISREG(now.st_mode) && now.st_dev == target_.st_dev && now.st_ino == target_.st_ino &&
           now.st_size == target_.st_size && now.st_ctim.tv_sec == target_.st_ctim.tv_sec &&
           now.st_ctim.tv_nsec == target_.st_ctim.tv_nsec &&
           ::faccessat(folder_, name_.c_str(), W_OK, AT_EACCESS) == 0;
  }

  bool RenameIfNothingThere() const {
    if (Through(-1, [&] {
          return ::renameat2(folder_, temp_.c_str(), folder_, name_.c_str(), RENAME_NOREPLACE);
        }) == 0)
      return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the flag: the check and the rename are two steps.
    struct stat now;
    if (::fstatat(folder_, name_.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT)
      return false;
    return ::renameat(folder_, temp_.c_str(), folder_, name_.c_str()) == 0;
  }

  // The new file is in place: a failure to sync the folder cannot undo it,
  // and the target is no longer as it was, so it does not count.
  bool Done() const {
    Through(-1, [&] { return ::fsync(folder_); });
    return true;
  }

  const mode_t new_mode_;
  const int folder_;
  const std::string folder_path_;
  int pinned_;
  const std::string name_;
  const bool existed_;
  // When existed_: the file as it was found (OpenedFile::Impl::info), its
  // identity, size and change time compared at the commit.
  const struct stat target_;
  std::string temp_;
  bool unnamed_ = false;
  bool temp_named_ = false;
  std::FILE* stream_ = nullptr;
};

}  // namespace

std::unique_ptr<Replacement> CreateReplacement(const OpenedFile::Impl& target,
                                               Replacement::NewFile new_file, TemporaryKind kind) {
  // A folder, a device or a pipe is never swapped for a regular file.
  if (target.state != PathState::kFile && target.state != PathState::kMissing) return nullptr;
  // A link that leads to nothing would make whoever made it choose where the new file goes.
  if (target.state == PathState::kMissing && target.through_link) {
    errno = ELOOP;
    return nullptr;
  }
  // The folder's write permission is enough for a rename, but a file that
  // its owner made read-only for us is refused, as opening it would be.
  if (target.state == PathState::kFile && Through(-1, [&] {
                                            return ::faccessat(target.folder, target.name.c_str(),
                                                               W_OK, AT_EACCESS);
                                          }) != 0)
    return nullptr;
  const int folder = ::fcntl(target.folder, F_DUPFD_CLOEXEC, 0);
  if (folder < 0) return nullptr;
  const int pinned = target.pinned >= 0 ? ::fcntl(target.pinned, F_DUPFD_CLOEXEC, 0) : -1;
  std::unique_ptr<PosixReplacement> replacement;
  try {
    replacement = std::make_unique<PosixReplacement>(folder, pinned, target, new_file);
  } catch (...) {
    ::close(folder);
    if (pinned >= 0) ::close(pinned);
    throw;
  }
  if (target.state == PathState::kFile && pinned < 0) return nullptr;
  if (!replacement->Open(kind)) return nullptr;
  return replacement;
}

// Text and binary are the same on POSIX, and rename() keeps metadata (copied
// to the new file beforehand) without a gap.
std::unique_ptr<Replacement> Replacement::Create(const OpenedFile& target, Mode /*mode*/,
                                                 NewFile new_file, Swap /*swap*/) {
  if (target.impl() == nullptr) return nullptr;
  return CreateReplacement(*target.impl(), new_file, TemporaryKind::kUnnamedWherePossible);
}

std::unique_ptr<Replacement> Replacement::Create(const wchar_t* path, Mode mode, NewFile new_file,
                                                 Swap swap) {
  const OpenedFile target(path);
  return Create(target, mode, new_file, swap);
}

}  // namespace mavrelon::port
