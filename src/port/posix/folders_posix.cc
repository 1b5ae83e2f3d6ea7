// Chains of folders on POSIX, each made by MakePrivateFolder.
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "port/fault_seam.h"
#include "port/port.h"

namespace mavrelon::port {
namespace {

// One folder of the chain; prefix names it and every folder above it has
// been made or found to serve, so mkdir meets no link on the way that the
// rule for shared folders refuses.
FolderMade MakeOne(const std::string& prefix) {
  std::wstring wide;
  if (!ExactWidePath(prefix.c_str(), &wide)) {
    errno = EINVAL;
    return FolderMade::kFailed;
  }
  const FolderMade made = MakePrivateFolder(wide.c_str());
  if (made == FolderMade::kMade) return made;
  const int why = errno;
  // What is there serves when it is a folder, reached as the rule for links
  // allows; stat after the resolution follows nothing that it refused.
  std::wstring resolved;
  std::string target;
  if (!ResolvedPath(wide.c_str(), &resolved)) {
    if (MeetsRefusedLink(wide.c_str()))
      errno = EACCES;
    else if (made == FolderMade::kFailed)
      errno = why;
    return FolderMade::kFailed;
  }
  struct stat info;
  if (!ExactNarrowPath(resolved.c_str(), &target) ||
      fault_seam::Through(-1, [&] { return ::stat(target.c_str(), &info); }) != 0) {
    if (made == FolderMade::kFailed) errno = why;
    return FolderMade::kFailed;
  }
  if (S_ISDIR(info.st_mode)) return FolderMade::kExists;
  errno = made == FolderMade::kExists ? ENOTDIR : why;
  return FolderMade::kFailed;
}

}  // namespace

FolderMade MakeFolderChain(const wchar_t* path) {
  std::string narrow;
  if (!ExactNarrowPath(path, &narrow) || narrow.empty()) {
    errno = EINVAL;
    return FolderMade::kFailed;
  }
  FolderMade made = FolderMade::kFailed;
  for (std::size_t end = narrow.find('/', 1);; end = narrow.find('/', end + 1)) {
    const std::string prefix = narrow.substr(0, end);
    // "a//b" and "a/" name no folder of their own at the second '/'.
    if (prefix.size() == 1 || prefix.back() != '/') {
      made = MakeOne(prefix);
      if (made == FolderMade::kFailed) return made;
    }
    if (end == std::string::npos) break;
  }
  return made;
}

}  // namespace mavrelon::port
