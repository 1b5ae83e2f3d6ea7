// Paths longer than MAX_PATH for the Windows tests: made with the "\\?\"
// form, which the file functions take at any length.
#ifndef MAVRELON_TESTS_SUPPORT_WIN32_LONG_PATH_H_
#define MAVRELON_TESTS_SUPPORT_WIN32_LONG_PATH_H_

#include <windows.h>

#include <string>
#include <vector>

namespace testing_support {

inline std::wstring Extended(const std::wstring& path) { return L"\\\\?\\" + path; }

// A path of exactly length characters, base and the folders below it that
// this makes, ending in "\" and name.
inline std::wstring LongPath(const std::wstring& base, std::size_t length,
                             const std::wstring& name = L"config.xml") {
  std::wstring path = base;
  const std::size_t tail = 1 + name.size();
  while (path.size() + 1 + 200 + tail + 1 < length) {
    path += L"\\" + std::wstring(200, L'd');
    ::CreateDirectoryW(Extended(path).c_str(), nullptr);
  }
  path += L"\\" + std::wstring(length - path.size() - 1 - tail, L'e');
  ::CreateDirectoryW(Extended(path).c_str(), nullptr);
  return path + L"\\" + name;
}

// Removes what folder holds, at any depth and length.
inline void RemoveTree(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  HANDLE search = ::FindFirstFileW(Extended(folder + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    const std::wstring path = folder + L"\\" + name;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      RemoveTree(path);
      ::RemoveDirectoryW(Extended(path).c_str());
    } else {
      ::SetFileAttributesW(Extended(path).c_str(), FILE_ATTRIBUTE_NORMAL);
      ::DeleteFileW(Extended(path).c_str());
    }
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
}

// The names in folder that a replacement (rpl*) or Wine's ReplaceFileW (rf*)
// would leave.
inline std::vector<std::wstring> ReplacementLeftovers(const std::wstring& folder) {
  std::vector<std::wstring> names;
  for (const wchar_t* pattern : {L"\\rpl*", L"\\rf*"}) {
    WIN32_FIND_DATAW found;
    HANDLE search = ::FindFirstFileW((folder + pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) continue;
    do names.emplace_back(found.cFileName);
    while (::FindNextFileW(search, &found));
    ::FindClose(search);
  }
  return names;
}

}  // namespace testing_support

#endif  // MAVRELON_TESTS_SUPPORT_WIN32_LONG_PATH_H_
