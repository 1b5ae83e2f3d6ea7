#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "tarnexa/platform.h"
#include "tarnexa/wide_text.h"

namespace tarnexa::platform {
namespace {

// Retries what a signal interrupted; false on any other failure.
bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool CloseChecked(int fd) { return ::close(fd) == 0 || errno == EINTR; }

// The file that writing to path changes: the end of a chain of symbolic
// links, so that replacing it keeps the links.
bool WriteTarget(const std::string& path, std::string* target) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
    *target = path;
    return true;
  }
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return false;
  target->assign(resolved);
  std::free(resolved);
  return true;
}

void SyncDirectory(const std::string& directory) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);  // the rename has happened; this only hastens it to the disk
  ::close(fd);
}

}  // namespace

bool CreateDirectories(const std::wstring& directory) {
  std::string narrow;
  if (!ToUtf8Exactly(directory, &narrow) || narrow.empty()) return false;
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
  if (!ToUtf8Exactly(path, &narrow)) return ReadResult::kFailed;
  const int fd = ::open(narrow.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return errno == ENOENT || errno == ENOTDIR ? ReadResult::kMissing : ReadResult::kFailed;
  struct stat info;
  bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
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
  ::close(fd);
  return ok ? ReadResult::kRead : ReadResult::kFailed;
}

bool ReplaceWholeFile(const std::wstring& path, const std::string& content) {
  std::string narrow, target;
  if (!ToUtf8Exactly(path, &narrow) || !WriteTarget(narrow, &target)) return false;
  const std::size_t slash = target.rfind('/');
  const std::string directory =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string temp = directory + "/." + name + ".XXXXXX";
  const int fd = ::mkostemp(&temp[0], O_CLOEXEC);  // created 0600
  if (fd < 0) return false;
  struct stat existing;
  bool ok = true;
  if (::stat(target.c_str(), &existing) == 0) ok = ::fchmod(fd, existing.st_mode & 07777) == 0;
  ok = ok && WriteAll(fd, content) && ::fsync(fd) == 0;
  ok = CloseChecked(fd) && ok;
  ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  SyncDirectory(directory);
  return true;
}

bool AppendToFile(const std::wstring& path, const std::string& bytes) {
  std::string narrow;
  if (!ToUtf8Exactly(path, &narrow)) return false;
  const int fd = ::open(narrow.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool written = WriteAll(fd, bytes);
  return CloseChecked(fd) && written;
}

}  // namespace tarnexa::platform
