// What the Windows tests of the platform layer share: files read and written
// by the system's own calls, not by the layer under test, the replacement
// they make, and names for a failure's message.
#ifndef MAVRELON_TESTS_PORT_WIN32_SYSTEM_FILES_H_
#define MAVRELON_TESTS_PORT_WIN32_SYSTEM_FILES_H_

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "port/port.h"

namespace port_win32_test {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Writes path anew with bytes, shared with nobody while it is written.
inline bool WriteFile(const std::wstring& path, const std::string& bytes) {
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok =
      ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
      written == bytes.size();
  ::CloseHandle(file);
  return ok;
}

// The file's bytes as a reader that shares everything finds them:
// "<missing>" where there is no file, "<error N>" where it cannot be opened.
inline std::string ReadShared(const std::wstring& path) {
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND ? "<missing>" : "<error " + std::to_string(error) + ">";
  }
  std::string bytes;
  char buffer[4096];
  DWORD read = 0;
  while (::ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0)
    bytes.append(buffer, read);
  ::CloseHandle(file);
  return bytes;
}

// A whole binary replacement of path by bytes: whether it committed.
inline bool Replace(
    const std::wstring& path, const std::string& bytes,
    mavrelon::port::Replacement::Swap swap = mavrelon::port::Replacement::Swap::kKeepSecurity) {
  using mavrelon::port::Replacement;
  auto replacement = Replacement::Create(path.c_str(), Replacement::Mode::kBinary,
                                         Replacement::NewFile::kUmask, swap);
  if (!replacement) return false;
  std::fwrite(bytes.data(), 1, bytes.size(), replacement->stream());
  return replacement->Commit();
}

// A name for a message, each character past ASCII as '?'.
inline std::string Narrow(const std::wstring& text) {
  std::string narrow;
  for (const wchar_t c : text) narrow += c < 0x80 ? static_cast<char>(c) : '?';
  return narrow;
}

inline std::string Names(const std::vector<std::wstring>& names) {
  std::string text;
  for (const std::wstring& name : names) text += Narrow(name) + " ";
  return text;
}

}  // namespace port_win32_test

#endif  // MAVRELON_TESTS_PORT_WIN32_SYSTEM_FILES_H_
