#include <windows.h>

#include <cwchar>
#include <string>

#include "stopped_run.h"
#include "win32/process_start.h"

namespace faults {

namespace {

// A child that runs longer than this is stuck: it is ended and counts as
// not run.
constexpr DWORD kChildBoundMs = 60000;

std::wstring ChildProgram() {
  std::wstring program(32768, L'\0');
  const DWORD length =
      ::GetModuleFileNameW(nullptr, &program[0], static_cast<DWORD>(program.size()));
  program.resize(length);
  const std::size_t slash = program.find_last_of(L"\\/");
  return program.substr(0, slash == std::wstring::npos ? 0 : slash + 1) + L"fault_stop_child.exe";
}

}  // namespace

int RunStoppingAfter(const EntryPoint& entry, const std::wstring& path, unsigned long nth) {
  const std::wstring program = ChildProgram();
  const std::string name = entry.name;
  const std::wstring command = L"\"" + program + L"\" " + std::wstring(name.begin(), name.end()) +
                               L" " + std::to_wstring(nth) + L" \"" + path + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  if (!testing_support::CreateProcessRetrying(program.c_str(), command, false, 0, nullptr, &startup,
                                              &child))
    return -1;
  ::CloseHandle(child.hThread);
  DWORD code = 0;
  if (::WaitForSingleObject(child.hProcess, kChildBoundMs) != WAIT_OBJECT_0) {
    ::TerminateProcess(child.hProcess, 1);
    ::WaitForSingleObject(child.hProcess, kChildBoundMs);
    ::CloseHandle(child.hProcess);
    return -1;
  }
  const bool known = ::GetExitCodeProcess(child.hProcess, &code) != 0;
  ::CloseHandle(child.hProcess);
  return known ? static_cast<int>(code) : -1;
}

namespace {

// "rpl", digits hex digits, ".tmp".
bool Drawn(const std::string& name, std::size_t digits) {
  return name.size() == 3 + digits + 4 && name.compare(0, 3, "rpl") == 0 &&
         name.compare(3 + digits, 4, ".tmp") == 0 &&
         name.find_first_not_of("0123456789ABCDEF", 3) == 3 + digits;
}

}  // namespace

// The replacement's new file, "rpl" and 16 hex digits (8 of the target's
// name, 8 drawn), or under Wine's swap aside the old content moved aside,
// "rpl" and 8 drawn ones.
bool CrashLeftover(const std::string& name) { return Drawn(name, 16) || Drawn(name, 8); }

// The old content moved aside may be the only copy of it: it stays.
bool RemovedByTheNextWrite(const std::string& name) { return Drawn(name, 16); }
bool OldContentAside(const std::string& name) { return Drawn(name, 8); }

}  // namespace faults
