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

ReadResult ReadWholeFile(const std::wstring& path, std::string* content) {
  std::string narrow;
  if (!NarrowPath(path, &narrow)) return ReadResult::kFailed;
  // Without O_NONBLOCK, opening a pipe waits for a writer that may never come.
  const int fd = ::open(narrow.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0)
    return errno == ENOENT || errno == ENOTDIR ? ReadResult::kMissing : ReadResult::kFailed;
  struct stat info;
  bool ok = ::fstat(fd, &info) == 0;
  // errno says why for the message: the system has a code for a folder only.
  if (ok && !S_ISREG(info.st_mode)) {
    errno = S_ISDIR(info.st_mode) ? EISDIR : kNotARegularFile;
    ok = false;
  }
  const int flags = ok ? ::fcntl(fd, F_GETFL) : -1;
  ok = ok && flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
  content->clear();
  char buffer[16384];
  while (ok) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      ok = errno == EINTR;
      continue;
    }
    content->append(buffer, static_cast<std::size_t>(n));
  }
  const int error = errno;
  ::close(fd);
  errno = error;  // the reason, not that of the close
  return ok ? ReadResult::kRead : ReadResult::kFailed;
}

}  // namespace tarnexa::platform
