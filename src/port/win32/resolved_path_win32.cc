// A file's resolved name, for the names of the files that go with it. Not
// OpenedFile's resolution: that keeps the "\\?\" form, which reaches a path
// of any length, and takes a missing name in its folder as given.
#include <windows.h>

#include <string>
#include <vector>

#include "port/port.h"
#include "port/win32/seamed_calls.h"

namespace mavrelon::port {
namespace {

// The final path of what handle has open, without the "\\?\" that
// GetFinalPathNameByHandleW puts before it while the rest is short enough
// for the file functions; a longer one keeps it, which they need to reach
// it at all.
bool FinalPath(HANDLE handle, std::wstring* path) {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length = ::GetFinalPathNameByHandleW(
        handle, buffer.data(), static_cast<DWORD>(buffer.size()), FILE_NAME_NORMALIZED);
    if (length == 0) return false;
    if (length < buffer.size()) {
      path->assign(buffer.data(), length);
      break;
    }
    buffer.resize(length + 1);
  }
  if (path->rfind(L"\\\\?\\UNC\\", 0) == 0 && path->size() - 6 < MAX_PATH)
    path->replace(0, 8, L"\\\\");
  else if (path->rfind(L"\\\\?\\", 0) == 0 && path->size() - 4 < MAX_PATH)
    path->erase(0, 4);
  return true;
}

// Opens a file or folder for nothing but asking about it.
bool FinalPathOf(const std::wstring& path, std::wstring* resolved) {
  HANDLE handle =
      seamed::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                          nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool ok = FinalPath(handle, resolved);
  ::CloseHandle(handle);
  return ok;
}

}  // namespace

bool ResolvedPath(const wchar_t* wide_path, std::wstring* resolved) {
  if (wide_path == nullptr || *wide_path == L'\0') return false;
  const std::wstring path = wide_path;
  if (FinalPathOf(path, resolved)) return true;
  const DWORD error = ::GetLastError();
  if (error != ERROR_FILE_NOT_FOUND) return false;
  const std::size_t separator = path.find_last_of(L"\\/");
  const std::wstring folder =
      separator == std::wstring::npos ? L"." : path.substr(0, separator + 1);
  const std::wstring name = separator == std::wstring::npos ? path : path.substr(separator + 1);
  if (name.empty() || name.find(L':') != std::wstring::npos || !FinalPathOf(folder, resolved))
    return false;
  if (resolved->empty() || (resolved->back() != L'\\' && resolved->back() != L'/'))
    *resolved += L'\\';
  *resolved += name;
  return true;
}

}  // namespace mavrelon::port
