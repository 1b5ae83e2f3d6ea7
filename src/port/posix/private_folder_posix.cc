// A private folder on POSIX: held by descriptors from its creation on, and
// emptied and removed relative to them, never by a path again.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "port/fault_seam.h"
#include "port/port.h"

namespace mavrelon::port {

// Invariant: parent is an O_PATH descriptor of the folder that holds the
// private one under name; folder an O_PATH descriptor of the private folder,
// whose status right after its creation is info. O_PATH needs no bit of the
// folder's own, which a umask may have taken.
struct PrivateFolder::Impl {
  Impl() = default;
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  ~Impl() {
    if (folder >= 0) ::close(folder);
    if (parent >= 0) ::close(parent);
  }

  int parent = -1;
  int folder = -1;
  std::string name;
  struct stat info {};
};

namespace {

using fault_seam::Through;

// Folders inside the private one entered at most, one descriptor each.
constexpr int kMaxDepth = 64;

// Closed on every way out, an exception of memory included.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int RemoveEntries(int folder, dev_t device, int depth);

// Removes the folder under name in parent once it is emptied, if name still
// denotes expected then: 0, or the errno of the failure.
int RemoveEmptied(int parent, const char* name, const struct stat& expected) {
  struct stat now;
  if (Through(-1, [&] { return ::fstatat(parent, name, &now, AT_SYMLINK_NOFOLLOW); }) != 0)
    return errno;
  if (!SameFile(now, expected)) return ESTALE;
  // Another folder swapped in between the look and this is not emptied: the
  // system refuses a folder that holds anything.
  return Through(-1, [&] { return ::unlinkat(parent, name, AT_REMOVEDIR); }) == 0 ? 0 : errno;
}

// Removes the entry name of folder: 0, or the errno of the first failure.
int RemoveEntry(int folder, const char* name, dev_t device, int depth) {
  struct stat info;
  if (Through(-1, [&] { return ::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW); }) != 0)
    return errno == ENOENT ? 0 : errno;
  if (!S_ISDIR(info.st_mode)) {
    // A link goes as a link. A folder put in its place since is refused
    // (EISDIR), not emptied.
    if (Through(-1, [&] { return ::unlinkat(folder, name, 0); }) == 0 || errno == ENOENT) return 0;
    return errno;
  }
  // A file system mounted inside is no part of what was made here.
  if (info.st_dev != device) return EXDEV;
  if (depth >= kMaxDepth) return ELOOP;
  int error = 0;
  {
    const Descriptor inner{Through(
        -1, [&] { return ::openat(folder, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); })};
    if (inner.fd < 0) return errno;
    struct stat opened;
    if (Through(-1, [&] { return ::fstat(inner.fd, &opened); }) != 0) {
      error = errno;
    } else if (!SameFile(opened, info)) {
      error = ESTALE;  // a folder or a link put there between the look and the open
    } else {
      error = RemoveEntries(inner.fd, device, depth + 1);
    }
  }
  return error != 0 ? error : RemoveEmptied(folder, name, info);
}

// The names in folder but "." and "..", listed whole before anything is
// removed: a listing is not bound to show what is left of a folder that
// changes under it. 0, or the errno of the failure.
int List(int folder, std::vector<std::string>* names) {
  const int listing =
      Through(-1, [&] { return ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (listing < 0) return errno;
  const std::unique_ptr<DIR, DirCloser> dir(::fdopendir(listing));
  if (!dir) {
    const int error = errno;
    ::close(listing);
    return error;
  }
  for (;;) {
    errno = 0;
    const dirent* entry =
        Through(static_cast<dirent*>(nullptr), [&] { return ::readdir(dir.get()); });
    if (entry == nullptr) return errno;
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
      names->emplace_back(entry->d_name);
  }
}

// Listings of one folder at most: each after a pass that removed all that
// the one before showed, while something still appears in it.
constexpr int kMaxPasses = 8;

// Removes everything that folder holds, what is put in it meanwhile
// included: 0, or the errno of the first failure (the pass's other entries
// are removed all the same).
int RemoveEntries(int folder, dev_t device, int depth) {
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    std::vector<std::string> names;
    if (const int error = List(folder, &names); error != 0) return error;
    if (names.empty()) return 0;
    int error = 0;
    for (const std::string& name : names) {
      const int failed = RemoveEntry(folder, name.c_str(), device, depth);
      if (error == 0) error = failed;
    }
    if (error != 0) return error;
  }
  return ENOTEMPTY;
}

// The folder that holds path's final name, and that name; false for a name
// that is no folder's to make (empty, ".", "..").
bool Split(const std::string& path, std::string* parent, std::string* name) {
  const std::size_t slash = path.find_last_of('/');
  *name = slash == std::string::npos ? path : path.substr(slash + 1);
  *parent = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  return !name->empty() && *name != "." && *name != "..";
}

// The parent folder, resolved as the rule for links in shared folders allows.
int OpenParent(const std::string& parent) {
  std::wstring wide, resolved;
  std::string narrow;
  if (!ExactWidePath(parent.c_str(), &wide) || !ResolvedPath(wide.c_str(), &resolved) ||
      !ExactNarrowPath(resolved.c_str(), &narrow))
    return -1;
  return Through(
      -1, [&] { return ::open(narrow.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); });
}

}  // namespace

PrivateFolder::PrivateFolder() noexcept = default;
PrivateFolder::PrivateFolder(PrivateFolder&& other) noexcept = default;
PrivateFolder& PrivateFolder::operator=(PrivateFolder&& other) noexcept = default;
PrivateFolder::~PrivateFolder() = default;

bool PrivateFolder::held() const { return impl_ != nullptr; }

bool PrivateFolder::TakeOwnerBits() {
  if (!held()) {
    errno = EBADF;
    return false;
  }
  // fchmod takes no O_PATH descriptor; the descriptor's own name in /proc
  // leads to exactly the folder it holds.
  const std::string self = "/proc/self/fd/" + std::to_string(impl_->folder);
  return Through(-1, [&] { return ::chmod(self.c_str(), S_IRWXU); }) == 0;
}

bool PrivateFolder::Remove() {
  if (!held()) {
    errno = EBADF;
    return false;
  }
  int error = 0;
  try {
    error = RemoveEntries(impl_->folder, impl_->info.st_dev, 0);
  } catch (const std::bad_alloc&) {
    error = ENOMEM;
  }
  if (error == 0) error = RemoveEmptied(impl_->parent, impl_->name.c_str(), impl_->info);
  if (error != 0) {
    errno = error;
    return false;
  }
  impl_.reset();
  return true;
}

FolderMade MakePrivateFolder(const wchar_t* path, PrivateFolder* folder) {
  *folder = PrivateFolder();
  auto impl = std::make_unique<PrivateFolder::Impl>();
  std::string narrow, parent;
  if (!ExactNarrowPath(path, &narrow) || !Split(narrow, &parent, &impl->name)) {
    errno = EINVAL;
    return FolderMade::kFailed;
  }
  impl->parent = OpenParent(parent);
  if (impl->parent < 0) return FolderMade::kFailed;
  const char* name = impl->name.c_str();
  if (Through(-1, [&] { return ::mkdirat(impl->parent, name, 0700); }) != 0)
    return errno == EEXIST ? FolderMade::kExists : FolderMade::kFailed;
  impl->folder = Through(-1, [&] {
    return ::openat(impl->parent, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  });
  if (impl->folder >= 0 && Through(-1, [&] { return ::fstat(impl->folder, &impl->info); }) == 0) {
    // Anyone who may write the parent can swap another folder in after the
    // mkdir; none but the process's user can make it one of theirs, closed
    // to the others, as this one was made.
    if (impl->info.st_uid == ::geteuid() && (impl->info.st_mode & (S_IRWXG | S_IRWXO)) == 0) {
      folder->impl_ = std::move(impl);
      return FolderMade::kMade;
    }
    errno = EPERM;
    return FolderMade::kFailed;  // not the one made: left as it is
  }
  const int why = errno;
  Through(-1, [&] { return ::unlinkat(impl->parent, name, AT_REMOVEDIR); });
  errno = why;
  return FolderMade::kFailed;
}

}  // namespace mavrelon::port
