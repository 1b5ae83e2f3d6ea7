// This test program started again in a child process to run one test of its
// own: the child's body, which finds the path it works on in an environment
// variable and skips when that is not set (as when the whole program runs).
// The Windows tests' other process that holds a lock or writes a file. The
// start is retried as CreateProcessRetrying retries it, and every wait for
// the child is bounded.
#ifndef MAVRELON_TESTS_SUPPORT_WIN32_TEST_CHILD_H_
#define MAVRELON_TESTS_SUPPORT_WIN32_TEST_CHILD_H_

#include <windows.h>

#include <functional>
#include <string>

namespace testing_support {

// In the child: the path that the parent gave under variable, or empty.
std::wstring PathFromParent(const wchar_t* variable);

// In a child that holds a lock on path: says so with the file
// "<path>.held", which holds "held"; whether it could.
bool SayHeld(const std::wstring& path);
// Then keeps the lock until the parent ends the child (a minute at most).
void HoldUntilEnded();

class TestChild {
 public:
  // Runs the tests that filter selects (--gtest_filter), with variable set
  // to path for the child alone.
  TestChild(const wchar_t* filter, const wchar_t* variable, const std::wstring& path);
  TestChild(const TestChild&) = delete;
  TestChild& operator=(const TestChild&) = delete;
  ~TestChild();  // ends the child if it still runs

  bool started() const { return process_ != nullptr; }
  // The last-error value of a start that failed.
  DWORD start_error() const { return start_error_; }

  // Whether ready() came true, asked every 10 ms while the child runs and
  // once after, for bound_ms at most.
  bool WaitFor(const std::function<bool()>& ready, DWORD bound_ms = 30000) const;
  // The same for a file that the child makes.
  bool WaitForFile(const std::wstring& path, DWORD bound_ms = 30000) const;

  // Ends the child now, as a crash would: whether that was done and the
  // child had ended within bound_ms. The last-error value says why not.
  bool Kill(DWORD bound_ms = 10000);
  // The child's exit status once it has ended by itself within bound_ms;
  // -1 when it has not (it is then ended) or was not started.
  long ExitCode(DWORD bound_ms = 60000);

 private:
  HANDLE process_ = nullptr;
  DWORD start_error_ = 0;
};

}  // namespace testing_support

#endif  // MAVRELON_TESTS_SUPPORT_WIN32_TEST_CHILD_H_
