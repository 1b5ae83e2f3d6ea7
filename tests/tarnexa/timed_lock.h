// The store's lock asked for with a bound, and how long the asking took: a
// writer may wait for another holder that long and no longer.
#ifndef TARNEXA_TESTS_TIMED_LOCK_H_
#define TARNEXA_TESTS_TIMED_LOCK_H_

#include <chrono>
#include <memory>
#include <string>

#include "tarnexa/platform.h"

namespace tarnexa_test {

struct TimedLock {
  std::unique_ptr<tarnexa::platform::ExclusiveLock> lock;  // null when refused
  std::wstring error;
  long long waited_ms;
};

inline TimedLock AcquireTimed(const std::wstring& lock, const std::wstring& store,
                              unsigned wait_ms) {
  TimedLock timed;
  const auto start = std::chrono::steady_clock::now();
  timed.lock = tarnexa::platform::ExclusiveLock::Acquire(lock, store, &timed.error, wait_ms);
  timed.waited_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
  return timed;
}

}  // namespace tarnexa_test

#endif  // TARNEXA_TESTS_TIMED_LOCK_H_
