#include <windows.h>

#include <cstdio>

#include "port/port.h"

#include "tarnexa/platform.h"
#include "tarnexa/win32/not_a_file.h"

namespace tarnexa::platform {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Where the components of path start: after "C:\", "\\server\share\" or
// "\\?\C:\", so that those prefixes are never made as folders.
std::size_t FirstComponent(const std::wstring& path) {
  std::size_t i = 0;
  if (path.compare(0, 4, L"\\\\?\\") == 0) i = 4;
  if (i + 1 < path.size() && path[i + 1] == L':') return i + 2;
  if (i == 0 && path.size() > 1 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    std::size_t server = path.find_first_of(L"\\/", 2);
    if (server == std::wstring::npos) return path.size();
    std::size_t share = path.find_first_of(L"\\/", server + 1);
    return share == std::wstring::npos ? path.size() : share;
  }
  return i;
}

bool IsDirectory(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

bool CreateDirectories(const std::wstring& directory) {
  if (directory.empty()) return false;
  // The root (a drive, a share) is never made; the first folder follows it.
  for (std::size_t i = FirstComponent(directory) + 1; i <= directory.size(); ++i) {
    if (i < directory.size() && !IsSeparator(directory[i])) continue;
    const std::wstring prefix = directory.substr(0, i);
    if (prefix.empty() || IsSeparator(prefix.back())) continue;
    if (!::CreateDirectoryW(prefix.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS &&
        !IsDirectory(prefix))
      return false;
  }
  return IsDirectory(directory);
}

bool IsFolder(const std::wstring& directory) { return IsDirectory(directory); }

ReadResult ReadWholeFile(const std::wstring& path, std::string* content) {
  // Sharing deletion lets a writer rename over the file while it is read.
  // Reading only: nothing is written here.
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ReadResult::kMissing
                                                                          : ReadResult::kFailed;
  }
  content->clear();
  // A device name ("COM1", "aux.json") opens a device, whose read may wait
  // forever.
  bool ok = ::GetFileType(file) == FILE_TYPE_DISK;
  DWORD error = ok ? ERROR_SUCCESS : kNotAFileOnDisk;
  char buffer[16384];
  while (ok) {
    DWORD read = 0;
    if (!::ReadFile(file, buffer, sizeof buffer, &read, nullptr)) {
      error = ::GetLastError();
      ok = false;
      break;
    }
    if (read == 0) break;
    content->append(buffer, read);
  }
  ::CloseHandle(file);
  if (!ok) ::SetLastError(error);  // the reason, not that of the close
  return ok ? ReadResult::kRead : ReadResult::kFailed;
}

}  // namespace tarnexa::platform
