#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "port/port.h"
#include "tarnexa/platform.h"
#include "tarnexa/posix/not_a_file.h"

namespace tarnexa::platform {

bool IsFolder(const std::wstring& directory) {
  std::string narrow;
  struct stat info;
  return mavrelon::port::ExactNarrowPath(directory, &narrow) &&
         ::stat(narrow.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool ReachedNothing(const std::wstring& path) {
  std::string narrow;
  return mavrelon::port::ExactNarrowPath(path, &narrow) && (errno == ENOENT || errno == ENOTDIR);
}

// The system has a code for a folder only.
void NoteNotARegularFile(const std::wstring& path) {
  errno = IsFolder(path) ? EISDIR : kNotARegularFile;
}

}  // namespace tarnexa::platform
