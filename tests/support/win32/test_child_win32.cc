/*
 * Runs this same executable again as a child and watches it through its process handle. The
 * constructor passes the path in an environment variable set only around the start; in the child,
 * PathFromParent reads it, SayHeld reports through a marker file, and HoldUntilEnded waits to be
 * ended. The parent typically waits for that marker with WaitForFile, then uses Kill or leaves the
 * ending to the destructor.
 */
#include "win32/test_child.h"

#include <vector>

#include "win32/process_start.h"

namespace testing_support {

std::wstring PathFromParent(const wchar_t* variable) {
  // With no buffer the size counts the terminator, while the second call's length does not: 5 and
  // then 4 for a value of four characters. A length of size or more means that the value grew in
  // between.
  const DWORD size = ::GetEnvironmentVariableW(variable, nullptr, 0);
  if (size == 0) return std::wstring();
  std::vector<wchar_t> value(size);
  const DWORD length = ::GetEnvironmentVariableW(variable, value.data(), size);
  return length == 0 || length >= size ? std::wstring() : std::wstring(value.data(), length);
}

bool SayHeld(const std::wstring& path) {
  // Share mode 0 keeps other opens out until the handle is closed, so a reader cannot get half the
  // text, though the name may show earlier.
  HANDLE file = ::CreateFileW((path + L".held").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = ::WriteFile(file, "held", 4, &written, nullptr) != 0 && written == 4;
  ::CloseHandle(file);
  return ok;
}

void HoldUntilEnded() { ::Sleep(60000); }

TestChild::TestChild(const wchar_t* filter, const wchar_t* variable, const std::wstring& path) {
  std::wstring program(32768, L'\0');
  const DWORD length =
      ::GetModuleFileNameW(nullptr, &program[0], static_cast<DWORD>(program.size()));
  // A result equal to the buffer's size means that the path was cut.
  if (length == 0 || length >= program.size()) {
    start_error_ = length == 0 ? ::GetLastError() : ERROR_INSUFFICIENT_BUFFER;
    return;
  }
  program.resize(length);
  const std::wstring command = L"\"" + program + L"\" --gtest_filter=" + filter;
  ::SetEnvironmentVariableW(variable, path.c_str());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  const bool started =
      CreateProcessRetrying(program.c_str(), command, false, 0, nullptr, &startup, &child);
  // Read before the variable is cleared, since that call may change the last-error value.
  start_error_ = started ? 0 : ::GetLastError();
  ::SetEnvironmentVariableW(variable, nullptr);
  if (!started) return;
  ::CloseHandle(child.hThread);
  process_ = child.hProcess;
}

TestChild::~TestChild() {
  if (!started()) return;
  if (::WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) Kill();
  ::CloseHandle(process_);
}

bool TestChild::WaitFor(const std::function<bool()>& ready, DWORD bound_ms) const {
  const ULONGLONG end = ::GetTickCount64() + bound_ms;
  while (started() && ::GetTickCount64() < end) {
    if (ready()) return true;
    // Serves as both the 10 ms pause and the check that the child still runs.
    if (::WaitForSingleObject(process_, 10) != WAIT_TIMEOUT) break;
  }
  // Asked once more, so that what the child did just before it ended, or before the bound ran out,
  // still counts.
  return ready();
}

bool TestChild::WaitForFile(const std::wstring& path, DWORD bound_ms) const {
  return WaitFor([&] { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; },
                 bound_ms);
}

bool TestChild::Kill(DWORD bound_ms) {
  if (!started()) return false;
  if (!::TerminateProcess(process_, 3)) return false;
  // TerminateProcess returns before the process is gone, so its end is waited for.
  return ::WaitForSingleObject(process_, bound_ms) == WAIT_OBJECT_0;
}

long TestChild::ExitCode(DWORD bound_ms) {
  if (!started()) return -1;
  if (::WaitForSingleObject(process_, bound_ms) != WAIT_OBJECT_0) {
    Kill();
    return -1;
  }
  DWORD code = 0;
  return ::GetExitCodeProcess(process_, &code) ? static_cast<long>(code) : -1;
}

}  // namespace testing_support
