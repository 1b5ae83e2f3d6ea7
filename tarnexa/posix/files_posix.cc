#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "tarnexa/platform.h"
#include "tarnexa/posix/not_a_file.h"
#include "tarnexa/wide_text.h"

namespace tarnexa::platform {

bool IsFolder(const std::wstring& directory) {
  std::string narrow;
  struct stat info;
  return NarrowPath(directory, &narrow) && ::stat(narrow.c_str(), &info) == 0 &&
         S_ISDIR(info.st_mode);
}

bool ReachedNothing(const std::wstring& path) {
  std::string narrow;
  return NarrowPath(path, &narrow) && (errno == ENOENT || errno == ENOTDIR);
}

// The system has a code for a folder only.
void NoteNotARegularFile(const std::wstring& path) {
  errno = IsFolder(path) ? EISDIR : kNotARegularFile;
}

}  // namespace tarnexa::platform
