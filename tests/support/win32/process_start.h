// Starting a process from a test under Wine. Wine now and then fails a
// start with ERROR_INTERNAL_ERROR (1359), when the new process ends before
// it has told the starter that it runs; the same start succeeds when tried
// again.
// Such a start is tried a few times, a short pause apart; any other failure
// (a missing program, a file that is no program) is the caller's at once.
#ifndef MAVRELON_TESTS_SUPPORT_WIN32_PROCESS_START_H_
#define MAVRELON_TESTS_SUPPORT_WIN32_PROCESS_START_H_

#include <windows.h>

#include <functional>
#include <string>

namespace testing_support {

// Whether a start that failed with error may succeed when tried again.
bool IsTransientStartError(DWORD error);

struct StartRetries {
  int attempts = 5;      // at least one
  DWORD pause_ms = 200;  // between two attempts: the whole wait is bounded
};

// Calls start until it returns true, fails with an error that is not
// transient, or has been called retries.attempts times. start reports its
// error through the thread's last-error value, which holds the last
// attempt's error when this returns false. tries, when given, gets the
// number of calls.
bool StartRetrying(const std::function<bool()>& start, const StartRetries& retries = {},
                   int* tries = nullptr);

// CreateProcessW(application, command_line, ...) retried as above, each
// attempt on a fresh copy of command_line (CreateProcessW may write to it).
bool CreateProcessRetrying(const wchar_t* application, const std::wstring& command_line,
                           bool inherit_handles, DWORD flags, void* environment,
                           STARTUPINFOW* startup, PROCESS_INFORMATION* process,
                           const StartRetries& retries = {}, int* tries = nullptr);

}  // namespace testing_support

#endif  // MAVRELON_TESTS_SUPPORT_WIN32_PROCESS_START_H_
