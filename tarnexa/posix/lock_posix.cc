#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "tarnexa/platform.h"
#include "tarnexa/wide_text.h"

namespace tarnexa::platform {
namespace {

// flock, not fcntl: its lock belongs to the open file description, so two
// holders in one process exclude each other as two processes do, and closing
// some other descriptor of the file does not drop it.
class FlockLock final : public ExclusiveLock {
 public:
  explicit FlockLock(int fd) : fd_(fd) {}
  ~FlockLock() override { ::close(fd_); }  // closing releases the lock

 private:
  int fd_;
};

}  // namespace

std::unique_ptr<ExclusiveLock> ExclusiveLock::Acquire(const std::wstring& lock_path) {
  std::string narrow;
  if (!NarrowPath(lock_path, &narrow)) return nullptr;
  const int fd = ::open(narrow.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) {
      ::close(fd);
      return nullptr;
    }
  }
  return std::make_unique<FlockLock>(fd);
}

}  // namespace tarnexa::platform
