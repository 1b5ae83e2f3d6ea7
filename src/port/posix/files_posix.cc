#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "port/fault_seam.h"
#include "port/port.h"
#include "port/posix/opened_file.h"

namespace mavrelon::port {
namespace {

using fault_seam::Through;

// Symbolic links followed at most, as the kernel's own limit (ELOOP).
constexpr int kMaxLinkHops = 40;

// kRefusedLink: a link on the way that MayFollow refuses (errno EACCES, as
// the kernel's refusal).
enum class Resolution { kResolved, kRefusedLink, kFailed };

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

struct FreeDeleter {
  void operator()(char* p) const { std::free(p); }
};

// Whether the kernel's protection of shared folders (fs.protected_symlinks=1)
// lets this process follow a link that link_owner owns, found in the folder
// whose status is folder: anywhere but in a sticky folder that everyone may
// write, and there only a link of the caller's or of the folder's owner.
bool MayFollow(const struct stat& folder, uid_t link_owner) {
  if ((folder.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH)) return true;
  return link_owner == ::geteuid() || link_owner == folder.st_uid;
}

std::string Joined(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

// Pushes the names of path onto pending, the first one last.
void PushNames(const std::string& path, std::vector<std::string>* pending) {
  std::size_t end = path.size();
  while (end > 0) {
    const std::size_t slash = path.find_last_of('/', end - 1);
    const std::size_t begin = slash == std::string::npos ? 0 : slash + 1;
    pending->push_back(path.substr(begin, end - begin));
    if (slash == std::string::npos) break;
    end = slash;
  }
}

bool WorkingFolder(std::string* out) {
  const std::unique_ptr<char, FreeDeleter> folder(::getcwd(nullptr, 0));
  if (!folder) return false;
  out->assign(folder.get());
  return true;
}

// One name at a time, as the kernel walks a path, so that each link is judged
// in the folder where it is found; realpath would follow them all. The kernel
// judges only the links at a path's end; every link on the way is judged
// here, since a folder's name in a shared folder is as easily planted.
Resolution ResolveTarget(const std::string& path, std::string* out, bool* through_link) {
  *through_link = false;
  std::string resolved = "/";
  if (path.empty() || (path[0] != '/' && !WorkingFolder(&resolved))) return Resolution::kFailed;
  std::vector<std::string> pending;
  PushNames(path, &pending);
  int hops = 0;
  while (!pending.empty()) {
    const std::string name = std::move(pending.back());
    pending.pop_back();
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      resolved = DirectoryOf(resolved);
      continue;
    }
    const std::string candidate = Joined(resolved, name);
    struct stat info;
    if (Through(-1, [&] { return ::lstat(candidate.c_str(), &info); }) != 0) {
      if (errno != ENOENT || !pending.empty()) return Resolution::kFailed;
      // Nothing there: the folder exists, the name is new.
      *out = candidate;
      return Resolution::kResolved;
    }
    if (S_ISLNK(info.st_mode)) {
      struct stat folder;
      if (::stat(resolved.c_str(), &folder) != 0) return Resolution::kFailed;
      if (!MayFollow(folder, info.st_uid)) {
        errno = EACCES;
        return Resolution::kRefusedLink;
      }
      if (++hops > kMaxLinkHops) {
        errno = ELOOP;
        return Resolution::kFailed;
      }
      std::string link(static_cast<std::size_t>(PATH_MAX), '\0');
      const ssize_t length = Through(
          ssize_t{-1}, [&] { return ::readlink(candidate.c_str(), &link[0], link.size()); });
      if (length < 0) return Resolution::kFailed;
      if (length == 0 || static_cast<std::size_t>(length) >= link.size()) {
        errno = length == 0 ? ENOENT : ENAMETOOLONG;
        return Resolution::kFailed;
      }
      link.resize(static_cast<std::size_t>(length));
      // What the link leads to stands at the path's end when the link did.
      if (pending.empty()) *through_link = true;
      if (link.front() == '/') resolved = "/";
      PushNames(link, &pending);
      continue;
    }
    if (!pending.empty() && !S_ISDIR(info.st_mode)) {
      errno = ENOTDIR;
      return Resolution::kFailed;
    }
    resolved = candidate;
  }
  *out = resolved;
  return Resolution::kResolved;
}

int OpenFolder(const std::string& folder) {
  // A folder that may be written and searched but not listed still takes a
  // replacement: O_PATH needs neither.
  return Through(-1, [&] {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return fd >= 0 ? fd : ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  });
}

// How many times a reader resolves the path again when the file it pinned
// was replaced before it could open it, and a writer when the file it locked
// was: each new attempt means another process put a new file there.
constexpr int kMaxReaderAttempts = 8;
constexpr int kMaxWriterAttempts = 1000;

enum class ReadOpen { kOpened, kSwapped, kFailed };

// A descriptor of the regular file that impl pinned, opened by its name in
// its folder for reading; -1 when it cannot be opened (errno tells why) or
// the name denotes another file by now (*swapped is then set). O_NONBLOCK
// keeps a pipe swapped in since from holding the open; the identity check
// refuses it.
int OpenPinned(const OpenedFile::Impl& impl, bool* swapped) {
  *swapped = false;
  const int fd = Through(-1, [&] {
    return ::openat(impl.folder, impl.name.c_str(),
                    O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
  });
  if (fd < 0) {
    // Gone, or a link or something else in its place.
    *swapped = errno == ENOENT || errno == ELOOP;
    return -1;
  }
  struct stat info;
  if (Through(-1, [&] { return ::fstat(fd, &info); }) != 0) {
    ::close(fd);
    return -1;
  }
  if (info.st_dev != impl.info.st_dev || info.st_ino != impl.info.st_ino) {
    ::close(fd);
    *swapped = true;
    errno = ESTALE;
    return -1;
  }
  return fd;
}

// Opens the regular file that impl pinned for reading, as a stream.
ReadOpen OpenPinnedForReading(OpenedFile::Impl* impl) {
  bool swapped = false;
  const int fd = OpenPinned(*impl, &swapped);
  if (fd < 0) return swapped ? ReadOpen::kSwapped : ReadOpen::kFailed;
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return ReadOpen::kFailed;
  }
  impl->stream = ::fdopen(fd, "rb");
  if (impl->stream == nullptr) {
    ::close(fd);
    return ReadOpen::kFailed;
  }
  return ReadOpen::kOpened;
}

// Resolves path and pins what it denotes. kSwapped: the pinned file was
// replaced before it could be opened for reading.
ReadOpen Resolve(const wchar_t* path, OpenedFile::Impl* impl) {
  std::string narrow, target;
  if (!ExactNarrowPath(path, &narrow) ||
      ResolveTarget(narrow, &target, &impl->through_link) != Resolution::kResolved)
    return ReadOpen::kFailed;
  impl->name = BaseNameOf(target);
  impl->folder_path = DirectoryOf(target);
  impl->folder = OpenFolder(impl->folder_path);
  if (impl->folder < 0) return ReadOpen::kFailed;
  // O_PATH opens nothing of a pipe or a device: no waiting, no side effect.
  impl->pinned = Through(-1, [&] {
    return ::openat(impl->folder, impl->name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  });
  if (impl->pinned < 0) {
    impl->state = errno == ENOENT ? PathState::kMissing : PathState::kUnreachable;
    return ReadOpen::kFailed;
  }
  if (Through(-1, [&] { return ::fstat(impl->pinned, &impl->info); }) != 0)
    return ReadOpen::kFailed;
  if (!S_ISREG(impl->info.st_mode)) {
    // A link here appeared after the resolution: refused like anything else.
    impl->state = PathState::kOther;
    ::close(impl->pinned);
    impl->pinned = -1;
    return ReadOpen::kFailed;
  }
  impl->state = PathState::kFile;
  return OpenPinnedForReading(impl);
}

// A file replaced whole (a rename over it) between the pin and the read-open
// is not unreadable: the path is resolved again, a few times.
std::unique_ptr<OpenedFile::Impl> ResolveForReading(const wchar_t* path) {
  auto impl = std::make_unique<OpenedFile::Impl>();
  for (int attempt = 1; Resolve(path, impl.get()) == ReadOpen::kSwapped; ++attempt) {
    if (attempt == kMaxReaderAttempts) break;
    impl = std::make_unique<OpenedFile::Impl>();
  }
  return impl;
}

// errno is the host's last-error value: an open that succeeds leaves it as
// the caller had it, as fopen does; one that fails leaves its own.
std::unique_ptr<OpenedFile::Impl> ResolveKeepingErrno(const wchar_t* path) {
  const int saved = errno;
  std::unique_ptr<OpenedFile::Impl> impl = ResolveForReading(path);
  if (impl->stream != nullptr) errno = saved;
  return impl;
}

// The writers' lock on fd, tried without blocking until the deadline. False
// with errno EWOULDBLOCK when another holder kept it all that time, or with
// flock's own errno when it cannot be taken at all.
bool TakeLock(int fd, const LockDeadline& deadline) {
  for (;;) {
    if (Through(-1, [&] { return ::flock(fd, LOCK_EX | LOCK_NB); }) == 0) return true;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK || !deadline.Pause()) return false;
  }
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

OpenedFile::Impl::~Impl() {
  if (stream != nullptr) std::fclose(stream);
  if (lock >= 0) ::close(lock);  // gives the lock back
  if (pinned >= 0) ::close(pinned);
  if (folder >= 0) ::close(folder);
}

OpenedFile::OpenedFile() noexcept = default;
OpenedFile::OpenedFile(const wchar_t* path) : impl_(ResolveKeepingErrno(path)) {}

// Lock, then look again: a writer that held the lock before us may have put
// a new file under the name, and the old one is then no longer the file.
// The new one is opened afresh, so that what is read of it is read under the
// lock. flock's locks belong to the open file description, so two threads
// of one process, each with its own descriptor, exclude each other too.
// Anyone who may read the file can take a lock on it, so the lock is never
// waited for without a bound: the attempts never block, and they stop at one
// deadline for all restarts.
OpenedFile OpenedFile::ForWriting(const wchar_t* path, unsigned wait_ms) {
  // Given back on every way out, an exception of memory included: a lock
  // left behind would hold up every later writer of the file.
  struct Lock {
    int fd = -1;
    ~Lock() {
      if (fd >= 0) ::close(fd);
    }
  };
  const int saved = errno;
  const LockDeadline deadline(wait_ms);
  OpenedFile file(path);
  for (int attempt = 0; attempt < kMaxWriterAttempts; ++attempt) {
    if (file.state() != PathState::kFile) return file;
    bool swapped = false;
    Lock lock;
    lock.fd = OpenPinned(*file.impl_, &swapped);
    if (lock.fd < 0) {
      if (!swapped) return file;  // not readable: the load says so
    } else if (!TakeLock(lock.fd, deadline)) {
      // Never go on unlocked: the refusal reads nothing and writes nothing.
      const int why = errno;
      ::close(lock.fd);
      lock.fd = -1;
      errno = why;
      return OpenedFile();
    }
    OpenedFile again(path);
    if (lock.fd >= 0 && again.state() == PathState::kFile &&
        SameFile(again.impl_->info, file.impl_->info)) {
      std::swap(again.impl_->lock, lock.fd);
      if (again.stream() != nullptr) errno = saved;
      return again;
    }
    file = std::move(again);
  }
  // Replaced under us this many times: give up rather than write unlocked.
  errno = EBUSY;
  return OpenedFile();
}

std::uint32_t LockHeldErrorValue() { return EWOULDBLOCK; }

bool OpenedFile::locked() const { return impl_ && impl_->lock >= 0; }
OpenedFile::OpenedFile(OpenedFile&& other) noexcept = default;
OpenedFile& OpenedFile::operator=(OpenedFile&& other) noexcept = default;
OpenedFile::~OpenedFile() = default;

PathState OpenedFile::state() const { return impl_ ? impl_->state : PathState::kUnreachable; }

std::FILE* OpenedFile::stream() const { return impl_ ? impl_->stream : nullptr; }

std::FILE* OpenedFile::ReleaseStream() {
  if (!impl_) return nullptr;
  std::FILE* stream = impl_->stream;
  impl_->stream = nullptr;
  return stream;
}

bool ResolvedPath(const wchar_t* path, std::wstring* out) {
  std::string narrow, target;
  bool through_link = false;
  return ExactNarrowPath(path, &narrow) &&
         ResolveTarget(narrow, &target, &through_link) == Resolution::kResolved &&
         ExactWidePath(target.c_str(), out);
}

FolderMade MakePrivateFolder(const wchar_t* path) {
  std::string narrow;
  if (!ExactNarrowPath(path, &narrow) || narrow.empty()) {
    errno = EINVAL;
    return FolderMade::kFailed;
  }
  if (fault_seam::Through(-1, [&] { return ::mkdir(narrow.c_str(), 0700); }) == 0)
    return FolderMade::kMade;
  return errno == EEXIST ? FolderMade::kExists : FolderMade::kFailed;
}

bool MeetsRefusedLink(const wchar_t* path) {
  const int saved = errno;
  std::string narrow, target;
  bool through_link = false;
  const bool refused = ExactNarrowPath(path, &narrow) &&
                       ResolveTarget(narrow, &target, &through_link) == Resolution::kRefusedLink;
  errno = saved;
  return refused;
}

void SetLastErrorValue(std::uint32_t value) { errno = static_cast<int>(value); }

std::uint32_t LastErrorValue() { return static_cast<std::uint32_t>(errno); }

}  // namespace mavrelon::port
