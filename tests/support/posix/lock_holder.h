// Another process holding flock's lock on a file (flock(1)), optionally as
// another user, for as long as the object lives: the holder that a writer
// must not wait for without a bound.
#ifndef MAVRELON_TESTS_SUPPORT_POSIX_LOCK_HOLDER_H_
#define MAVRELON_TESTS_SUPPORT_POSIX_LOCK_HOLDER_H_

#include <sys/types.h>

#include <filesystem>

namespace testing_support {

class LockHolder {
 public:
  enum class Kind { kExclusive, kShared };
  // user: a user and group id to run as (-1: this process's). The holder
  // gives up by itself after seconds.
  LockHolder(const std::filesystem::path& file, Kind kind, int user = -1, int seconds = 120);
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;
  ~LockHolder();  // ends the holder and everything it started

  // True once the lock is held (waited for 10 seconds at most).
  bool Holding() const;
  // Ends the holder now, which gives the lock back.
  void Release();

 private:
  std::filesystem::path file_;
  pid_t pid_ = -1;
};

}  // namespace testing_support

#endif  // MAVRELON_TESTS_SUPPORT_POSIX_LOCK_HOLDER_H_
