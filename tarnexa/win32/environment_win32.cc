/*
 * Reads environment variables and gives the Windows forms of the configuration directory, the
 * separators and the line end.
 */
#include <windows.h>

#include <vector>

#include "tarnexa/platform.h"

namespace tarnexa::platform {

bool GetEnvironment(const wchar_t* name, std::wstring* value) {
  // The value may change between the two calls; retry until it fits.
  DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0);
  // Without a buffer the call returns the size with its terminator: 0 is an unset variable, 1 an
  // empty one, and both give false.
  while (size > 1) {
    std::vector<wchar_t> buffer(size);
    const DWORD length = ::GetEnvironmentVariableW(name, buffer.data(), size);
    if (length == 0) return false;
    if (length < size) {
      value->assign(buffer.data(), length);
      return true;
    }
    // The value grew: length is now the size it needs.
    size = length;
  }
  return false;
}

bool UserConfigDirectory(std::wstring* directory) {
  if (GetEnvironment(L"APPDATA", directory)) return true;
  std::wstring profile;
  if (!GetEnvironment(L"USERPROFILE", &profile)) return false;
  *directory = profile + L"\\AppData\\Roaming";
  return true;
}

wchar_t PreferredSeparator() { return L'\\'; }

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

const char* LineEnd() { return "\r\n"; }

}  // namespace tarnexa::platform
