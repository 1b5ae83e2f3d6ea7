// Helpers for the Windows-only tests: files named by wide paths, and the
// name that a path's ANSI form would open instead.
#ifndef MAVRELON_TESTS_WINDOWS_FIXTURE_H_
#define MAVRELON_TESTS_WINDOWS_FIXTURE_H_

#include <windows.h>

#include <optional>
#include <string>

#include "import_fixture.h"

namespace windows_test {

// The file name that name becomes on its way through the ANSI code page, or
// none when it comes back unchanged or could name no file (a character
// became '?', which Windows file names cannot hold).
inline std::optional<std::wstring> AnsiLookAlike(const std::wstring& name) {
  const int narrow_size =
      ::WideCharToMultiByte(CP_ACP, 0, name.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(narrow_size), '\0');
  ::WideCharToMultiByte(CP_ACP, 0, name.c_str(), -1, narrow.data(), narrow_size, nullptr, nullptr);
  const int wide_size = ::MultiByteToWideChar(CP_ACP, 0, narrow.c_str(), -1, nullptr, 0);
  std::wstring back(static_cast<std::size_t>(wide_size), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, narrow.c_str(), -1, back.data(), wide_size);
  back.resize(back.size() - 1);
  if (back == name || back.find(L'?') != std::wstring::npos) return std::nullopt;
  return back;
}

// Imports against the recording fake, with files named by wide strings.
class WideFileTest : public mavrelon::ImportTest {
 protected:
  std::wstring PathOf(const std::wstring& name) const { return (dir_.path() / name).wstring(); }

  std::wstring WriteWide(const std::wstring& name, const std::string& bytes) {
    testing_support::WriteBytes(dir_.path() / name, bytes);
    return PathOf(name);
  }

  std::string ReadWide(const std::wstring& name) const {
    return testing_support::ReadBytes(dir_.path() / name);
  }
};

}  // namespace windows_test

#endif  // MAVRELON_TESTS_WINDOWS_FIXTURE_H_
