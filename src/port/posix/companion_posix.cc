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

#include "port/fault_seam.h"
#include "port/port.h"
#include "port/posix/opened_file.h"

namespace mavrelon::port {
namespace {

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
  return fault_seam::Through(-1, [&] { return ::fchmod(fd, mode); }) == 0;
}

}  // namespace mavrelon::port
