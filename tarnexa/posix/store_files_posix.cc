/*
 * Finds the absolute path behind a file's name, also when the file does not exist yet, and puts
 * errno into words. ResolveFilePath tries realpath first; while the file is missing it follows
 * links at the last name one by one, until the path resolves or the last name is no link.
 */
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tarnexa/platform.h"
#include "tarnexa/wide_text.h"

namespace tarnexa::platform {
namespace {

bool RealPath(const std::string& path, std::string* resolved) {
  // With a null buffer realpath allocates the result, which is freed here after the copy. On
  // failure errno is left for ResolveFilePath to read.
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) return false;
  resolved->assign(real);
  ::free(real);
  return true;
}

}  // namespace

bool ResolveFilePath(const std::wstring& path, std::wstring* resolved) {
  std::string narrow, real;
  if (!NarrowPath(path, &narrow) || narrow.empty()) return false;
  // A missing file may still be named through links that lead to it.
  for (int links = 0; !RealPath(narrow, &real); ++links) {
    // Only a missing file is worth another step, and the count bounds a long chain of links.
    if (errno != ENOENT || links > 40) return false;
    const std::size_t slash = narrow.rfind('/');
    // "x" has the folder ".", "/x" has "/", and "/a/x" has "/a".
    const std::string folder =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : narrow.substr(0, slash));
    const std::string name = slash == std::string::npos ? narrow : narrow.substr(slash + 1);
    struct stat info;
    if (::lstat(narrow.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
      std::string target(PATH_MAX, '\0');
      const ssize_t length = ::readlink(narrow.c_str(), &target[0], target.size());
      // readlink cuts a long target without saying so, so one that fills the buffer is refused as
      // possibly cut.
      if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) return false;
      target.resize(static_cast<std::size_t>(length));
      // A relative target starts from the link's own folder: "../b/f" in "/a" becomes "/a/../b/f".
      if (target[0] != '/') target.insert(0, folder + "/");
      narrow = target;
      continue;
    }
    // The name is empty when the path ends in a slash, and then there is no file name to keep.
    if (name.empty() || !RealPath(folder, &real)) return false;
    // Only the root comes back from realpath with a slash at its end.
    if (real.back() != '/') real += '/';
    real += name;
    break;
  }
  return WidePath(real, resolved);
}

std::wstring LastFileErrorText() {
  std::wstring text;
  return FromUtf8(std::strerror(errno), &text) ? text : L"unknown error";
}

}  // namespace tarnexa::platform
