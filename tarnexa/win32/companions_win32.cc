#include "tarnexa/win32/companions_win32.h"

#include <new>
#include <string>

#include "tarnexa/platform.h"

namespace tarnexa::platform {
namespace {

thread_local std::wstring companion_error;

std::wstring LastName(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

bool SameName(const std::wstring& a, const std::wstring& b) {
  return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// The final name of what file has open, as the system tells it; empty when
// it cannot.
std::wstring FinalName(HANDLE file) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()), 0);
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return LastName(path);
    }
    path.resize(length + 1);
  }
}

// A name given in its short 8.3 form is the file's own too.
bool FoundUnderItsOwnName(HANDLE file, const std::wstring& path) {
  const std::wstring given = LastName(path);
  const std::wstring found = FinalName(file);
  if (found.empty() || SameName(given, found)) return true;
  WIN32_FIND_DATAW entry;
  HANDLE search = ::FindFirstFileW(path.c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return false;
  ::FindClose(search);
  return SameName(given, entry.cAlternateFileName) && SameName(found, entry.cFileName);
}

}  // namespace

bool AcceptCompanion(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(file, &info)) {
    NoteCompanionFailure();
    return false;
  }
  if (::GetFileType(file) != FILE_TYPE_DISK ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
    NoteCompanionRefusal(L"it is a link or no regular file, and it is not followed");
    return false;
  }
  return true;
}

// Nothing thrown: the callers hold the handle open and close it after.
bool AcceptCompanion(HANDLE file, const std::wstring& path) {
  try {
    if (!AcceptCompanion(file)) return false;
    if (FoundUnderItsOwnName(file, path)) return true;
    NoteCompanionRefusal(L"it is a link or no regular file, and it is not followed");
  } catch (const std::bad_alloc&) {
    ::SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  }
  return false;
}

void NoteCompanionRefusal(const std::wstring& why) { companion_error = why; }

void NoteCompanionFailure() { companion_error = LastFileErrorText(); }

std::wstring LastCompanionErrorText() {
  return companion_error.empty() ? std::wstring(L"unknown error") : companion_error;
}

std::wstring OpenCompanionErrorText() { return LastFileErrorText(); }

// Removed through a handle of the name itself, once that is known to be the
// companion: DeleteFileW would, under Wine, remove the file at the end of a
// Unix symbolic link.
bool RemoveCompanion(const std::wstring& path, const std::wstring& /*store_path*/) {
  HANDLE file =
      ::CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    if (::GetLastError() == ERROR_FILE_NOT_FOUND) return true;
    NoteCompanionFailure();
    return false;
  }
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  bool removed = AcceptCompanion(file, path);
  if (removed) {
    removed = ::SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                           sizeof disposition) != 0;
    if (!removed) NoteCompanionFailure();
  }
  ::CloseHandle(file);
  return removed;
}

}  // namespace tarnexa::platform
