#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "port/port.h"
#include "tarnexa/platform.h"
#include "tarnexa/posix/not_a_file.h"
#include "tarnexa/wide_text.h"

namespace tarnexa::platform {

bool CreateDirectories(const std::wstring& directory) {
  std::string narrow;
  if (!NarrowPath(directory, &narrow) || narrow.empty()) return false;
  for (std::size_t end = narrow.find('/', 1);; end = narrow.find('/', end + 1)) {
    const std::string prefix = narrow.substr(0, end);
    if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (end == std::string::npos) break;
  }
  struct stat info;
  return ::stat(narrow.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsFolder(const std::wstring& directory) {
  std::string narrow;
  struct stat info;
  return NarrowPath(directory, &narrow) && ::stat(narrow.c_str(), &info) == 0 &&
         S_ISDIR(info.st_mode);
}

// Through the platform layer, which never waits on a pipe and follows links
// only as its rule for shared folders allows.
ReadResult ReadWholeFile(const std::wstring& path, std::string* content) {
  using mavrelon::port::OpenedFile;
  using mavrelon::port::PathState;
  content->clear();
  std::string narrow;
  if (!NarrowPath(path, &narrow)) return ReadResult::kFailed;
  OpenedFile file(path.c_str());
  switch (file.state()) {
    case PathState::kMissing: return ReadResult::kMissing;
    case PathState::kUnreachable:
      return errno == ENOENT || errno == ENOTDIR ? ReadResult::kMissing : ReadResult::kFailed;
    case PathState::kOther:
      // errno says why for the message: the system has a code for a folder only.
      errno = IsFolder(path) ? EISDIR : kNotARegularFile;
      return ReadResult::kFailed;
    case PathState::kFile: break;
  }
  if (mavrelon::port::PlantedByAnother(file)) {
    errno = EPERM;
    return ReadResult::kFailed;
  }
  std::FILE* stream = file.stream();
  if (stream == nullptr) return ReadResult::kFailed;
  char buffer[16384];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, stream)) > 0) content->append(buffer, n);
  return std::ferror(stream) == 0 ? ReadResult::kRead : ReadResult::kFailed;
}

}  // namespace tarnexa::platform
