/*
 * Starts processes with a bounded number of retries. CreateProcessRetrying wraps CreateProcessW in
 * a callable and hands it to StartRetrying, which asks IsTransientStartError after a failure
 * whether to pause and go round again. The reason travels in the thread's last-error value, so a
 * callable must leave it intact when it returns false.
 */
#include "win32/process_start.h"

#include <cstdio>
#include <vector>

namespace testing_support {

bool IsTransientStartError(DWORD error) {
  switch (error) {
    case ERROR_INTERNAL_ERROR:  // the new process ended before it ran
    // Memory or resources short for a moment, on a machine under load.
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_NO_SYSTEM_RESOURCES:
    case ERROR_COMMITMENT_LIMIT: return true;
    default: return false;
  }
}

bool StartRetrying(const std::function<bool()>& start, const StartRetries& retries, int* tries) {
  int count = 0;
  bool started = false;
  for (;;) {
    ++count;
    started = start();
    // Tested after the call, so start runs at least once, and no pause follows the last attempt: 5
    // attempts at 200 ms sleep 800 ms at most.
    if (started || count >= retries.attempts) break;
    // Taken before fprintf and Sleep, which may overwrite it.
    const DWORD error = ::GetLastError();
    if (!IsTransientStartError(error)) break;
    // Said, so that a run shows how often Wine does it.
    std::fprintf(stderr, "process start failed with error %lu; trying again\n",
                 static_cast<unsigned long>(error));
    ::Sleep(retries.pause_ms);
  }
  if (tries != nullptr) *tries = count;
  return started;
}

bool CreateProcessRetrying(const wchar_t* application, const std::wstring& command_line,
                           bool inherit_handles, DWORD flags, void* environment,
                           STARTUPINFOW* startup, PROCESS_INFORMATION* process,
                           const StartRetries& retries, int* tries) {
  return StartRetrying(
      [&] {
        // Built inside the callable, so text changed by one attempt does not reach the next.
        std::vector<wchar_t> line(command_line.begin(), command_line.end());
        line.push_back(L'\0');
        return ::CreateProcessW(application, line.data(), nullptr, nullptr,
                                inherit_handles ? TRUE : FALSE, flags, environment, nullptr,
                                startup, process) != FALSE;
      },
      retries, tries);
}

}  // namespace testing_support
