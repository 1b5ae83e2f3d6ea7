// Under Wine: a Unix symbolic link, which Win32 cannot make there and does
// not see as a reparse point, planted as another user of the machine would,
// by ln(1) run through Wine's own way of starting a Unix program. Win32
// cannot remove one either without reaching the file at its end.
#ifndef MAVRELON_TESTS_SUPPORT_WIN32_UNIX_LINK_H_
#define MAVRELON_TESTS_SUPPORT_WIN32_UNIX_LINK_H_

#include <windows.h>

#include <string>
#include <vector>

namespace testing_support {

// Whether this runs under Wine, which has the calls below.
inline bool UnderWine() {
  return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "__wine_unix_spawnvp") != nullptr;
}

// Runs program with arguments, each path among them given as a Windows path
// and handed over as its Unix name. True when it ran and exited with 0.
inline bool RunUnix(std::vector<std::string> arguments, const std::vector<std::wstring>& paths) {
  using Spawn = LONG(__cdecl*)(char* const argv[], int wait);
  using UnixName = char*(__cdecl*)(const wchar_t*);
  const auto spawn = reinterpret_cast<Spawn>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "__wine_unix_spawnvp")));
  const auto unix_name = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (spawn == nullptr || unix_name == nullptr) return false;
  for (const std::wstring& path : paths) {
    char* name = unix_name(path.c_str());
    if (name == nullptr) return false;
    arguments.emplace_back(name);
    ::HeapFree(::GetProcessHeap(), 0, name);
  }
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  return spawn(argv.data(), 1) == 0;
}

// A link at link that holds target as it is given (a name beside it, or one
// that leads nowhere).
inline bool MakeUnixLink(const std::string& target, const std::wstring& link) {
  return RunUnix({"/bin/ln", "-s", target}, {link});
}

// Removes the link itself, not the file at its end.
inline bool RemoveUnixLink(const std::wstring& link) { return RunUnix({"/bin/rm", "-f"}, {link}); }

}  // namespace testing_support

#endif  // MAVRELON_TESTS_SUPPORT_WIN32_UNIX_LINK_H_
