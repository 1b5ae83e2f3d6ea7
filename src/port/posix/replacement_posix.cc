// The POSIX replacement: a new file beside the real target, renamed over it.
//
// rename() within one folder is atomic, so a reader sees the old file or the
// new one, never a mix; the new file is synced before the rename so that a
// crash after it cannot leave an empty or short file under the target's name.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include "port/port.h"
#include "port/posix/narrow_path.h"

namespace mavrelon::port {
namespace {

// Symbolic links followed at most, as the kernel's own limit (ELOOP).
constexpr int kMaxLinkHops = 40;
constexpr int kMaxNameAttempts = 100;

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

// Creates a file of a name nobody uses yet beside target. The mode given to
// open() goes through the umask, so a new file gets the bits that fopen()
// would have given it.
int CreateBeside(const std::string& target, std::string* name) {
  const std::string stem = DirectoryOf(target) + "/." + BaseNameOf(target) + ".";
  std::random_device seed;
  std::mt19937_64 random((static_cast<std::uint64_t>(seed()) << 32) ^ seed() ^
                         static_cast<std::uint64_t>(::getpid()));
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
    std::string candidate = stem;
    std::uint64_t bits = random();
    for (int i = 0; i < 10; ++i, bits /= 36) candidate += kDigits[bits % 36];
    candidate += ".tmp";
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      *name = std::move(candidate);
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

void SyncFolder(const std::string& folder) noexcept {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Invariant: until Commit succeeds, temp_ names a file of ours that the
// destructor removes; stream_ is open until Commit or destruction.
class PosixReplacement final : public Replacement {
 public:
  PosixReplacement(std::string target, std::string temp, std::FILE* stream)
      : target_(std::move(target)),
        folder_(DirectoryOf(target_)),
        temp_(std::move(temp)),
        stream_(stream) {}
  PosixReplacement(const PosixReplacement&) = delete;
  PosixReplacement& operator=(const PosixReplacement&) = delete;

  ~PosixReplacement() override {
    if (stream_ != nullptr) std::fclose(stream_);
    if (!committed_) ::unlink(temp_.c_str());
  }

  std::FILE* stream() override { return stream_; }

  // Allocates nothing: a failure of memory must not be reported after the
  // rename has replaced the target.
  bool Commit() override {
    if (stream_ == nullptr) return committed_;
    std::FILE* stream = stream_;
    stream_ = nullptr;
    bool ok =
        std::ferror(stream) == 0 && std::fflush(stream) == 0 && ::fsync(::fileno(stream)) == 0;
    ok = std::fclose(stream) == 0 && ok;
    if (!ok || ::rename(temp_.c_str(), target_.c_str()) != 0) return false;
    committed_ = true;
    // The rename has happened: a failure to sync the folder cannot undo it,
    // and the target is no longer as it was, so it does not count. Nothing
    // here may throw either.
    SyncFolder(folder_);
    return true;
  }

 private:
  const std::string target_;
  const std::string folder_;
  const std::string temp_;
  std::FILE* stream_;
  bool committed_ = false;
};

}  // namespace

std::unique_ptr<Replacement> Replacement::Create(const wchar_t* path) {
  std::string narrow;
  if (!ExactNarrowPath(path, &narrow) || narrow.empty()) return nullptr;
  std::string target;
  if (!ResolveTarget(narrow, &target)) return nullptr;

  struct stat existing;
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  if (!exists && errno != ENOENT) return nullptr;
  // A folder, a device or a pipe is never swapped for a regular file.
  if (exists && !S_ISREG(existing.st_mode)) return nullptr;
  // The folder's write permission is enough for a rename, but a file that
  // its owner made read-only for us is refused, as opening it would be.
  if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return nullptr;

  std::string temp;
  const int fd = CreateBeside(target, &temp);
  if (fd < 0) return nullptr;
  bool ok = true;
  if (exists) {
    // The owner first: changing it may clear set-id bits that fchmod restores.
    // Only a privileged process can give a file away; anyone else ends up
    // owning the new file, where rewriting in place would have kept the
    // owner. That is no reason to refuse the save, so the result is ignored.
    if (::fchown(fd, existing.st_uid, existing.st_gid) != 0) {
    }
    ok = ::fchmod(fd, existing.st_mode & 07777) == 0;
  }
  std::FILE* stream = ok ? ::fdopen(fd, "w") : nullptr;
  if (stream == nullptr) {
    ::close(fd);
    ::unlink(temp.c_str());
    return nullptr;
  }
  try {
    return std::make_unique<PosixReplacement>(std::move(target), temp, stream);
  } catch (...) {
    std::fclose(stream);
    ::unlink(temp.c_str());
    throw;
  }
}

}  // namespace mavrelon::port
