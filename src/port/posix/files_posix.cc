#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "port/port.h"
#include "port/posix/opened_file.h"

namespace mavrelon::port {
namespace {

// Symbolic links followed at most, as the kernel's own limit (ELOOP).
constexpr int kMaxLinkHops = 40;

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

bool RealPath(const std::string& path, std::string* out) {
  const std::unique_ptr<char, FreeDeleter> resolved(::realpath(path.c_str(), nullptr));
  if (!resolved) return false;
  out->assign(resolved.get());
  return true;
}

// The file that writing to path really changes: every symbolic link on the
// way resolved, the last one included. A path that names nothing resolves to
// that name in its (resolved) folder; so does a dangling link, which then
// points to the file that is about to be made, as opening it for writing
// would do.
bool ResolveTarget(std::string path, std::string* out) {
  for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
    if (RealPath(path, out)) return true;
    if (errno != ENOENT) return false;
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0) {
      if (errno != ENOENT) return false;
      // Nothing there: the folder must exist, the name is new.
      const std::string base = BaseNameOf(path);
      if (base.empty() || base == "." || base == "..") return false;
      std::string folder;
      if (!RealPath(DirectoryOf(path), &folder)) return false;
      if (folder != "/") folder += '/';
      *out = folder + base;
      return true;
    }
    if (!S_ISLNK(info.st_mode)) return false;  // ENOENT came from elsewhere
    std::string link(static_cast<std::size_t>(PATH_MAX), '\0');
    const ssize_t length = ::readlink(path.c_str(), &link[0], link.size());
    if (length < 0 || static_cast<std::size_t>(length) >= link.size()) return false;
    link.resize(static_cast<std::size_t>(length));
    if (link.front() != '/') link.insert(0, DirectoryOf(path) + "/");
    path = std::move(link);
  }
  errno = ELOOP;
  return false;
}

int OpenFolder(const std::string& folder) {
  // A folder that may be written and searched but not listed still takes a
  // replacement: O_PATH needs neither.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return fd >= 0 ? fd : ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// Opens the regular file that impl pinned for reading. O_NONBLOCK keeps a
// pipe swapped in since from holding the open; the identity check refuses it.
std::FILE* OpenPinnedForReading(const OpenedFile::Impl& impl) {
  const int fd = ::openat(impl.folder, impl.name.c_str(),
                          O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return nullptr;
  struct stat info;
  const int flags = ::fcntl(fd, F_GETFL);
  if (::fstat(fd, &info) != 0 || info.st_dev != impl.info.st_dev ||
      info.st_ino != impl.info.st_ino || flags < 0 ||
      ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return nullptr;
  }
  std::FILE* stream = ::fdopen(fd, "rb");
  if (stream == nullptr) ::close(fd);
  return stream;
}

void Resolve(const wchar_t* path, OpenedFile::Impl* impl) {
  std::string narrow, target;
  if (!ExactNarrowPath(path, &narrow) || narrow.empty() || !ResolveTarget(narrow, &target)) return;
  impl->name = BaseNameOf(target);
  impl->folder_path = DirectoryOf(target);
  impl->folder = OpenFolder(impl->folder_path);
  if (impl->folder < 0) return;
  // O_PATH opens nothing of a pipe or a device: no waiting, no side effect.
  impl->pinned = ::openat(impl->folder, impl->name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (impl->pinned < 0) {
    impl->state = errno == ENOENT ? PathState::kMissing : PathState::kUnreachable;
    return;
  }
  if (::fstat(impl->pinned, &impl->info) != 0) return;
  if (!S_ISREG(impl->info.st_mode)) {
    // A link here appeared after the resolution: refused like anything else.
    impl->state = PathState::kOther;
    ::close(impl->pinned);
    impl->pinned = -1;
    return;
  }
  impl->state = PathState::kFile;
  impl->stream = OpenPinnedForReading(*impl);
}

// errno is the host's last-error value: an open that succeeds leaves it as
// the caller had it, as fopen does.
void ResolveKeepingErrno(const wchar_t* path, OpenedFile::Impl* impl) {
  const int saved = errno;
  Resolve(path, impl);
  if (impl->stream != nullptr) errno = saved;
}

}  // namespace

OpenedFile::Impl::~Impl() {
  if (stream != nullptr) std::fclose(stream);
  if (pinned >= 0) ::close(pinned);
  if (folder >= 0) ::close(folder);
}

OpenedFile::OpenedFile() noexcept = default;
OpenedFile::OpenedFile(const wchar_t* path) : impl_(std::make_unique<Impl>()) {
  ResolveKeepingErrno(path, impl_.get());
}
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

void SetLastErrorValue(std::uint32_t value) { errno = static_cast<int>(value); }

std::uint32_t LastErrorValue() { return static_cast<std::uint32_t>(errno); }

std::FILE* OpenForReading(const wchar_t* path) { return OpenedFile(path).ReleaseStream(); }

PathState StatPath(const wchar_t* path) {
  std::string narrow;
  if (!ExactNarrowPath(path, &narrow)) return PathState::kUnreachable;
  struct stat info;
  if (::stat(narrow.c_str(), &info) != 0)
    return errno == ENOENT || errno == ENOTDIR ? PathState::kMissing : PathState::kUnreachable;
  return S_ISREG(info.st_mode) ? PathState::kFile : PathState::kOther;
}

}  // namespace mavrelon::port
