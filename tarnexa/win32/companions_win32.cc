/*
 * Checks and removes the store's companion files, and keeps the reason of a refusal or failure for
 * the caller to fetch as text afterwards.
 */
#include "tarnexa/win32/companions_win32.h"

#include "tarnexa/platform.h"

namespace tarnexa::platform {
namespace {

// One per thread. A success does not clear it, so it means something only right after a failure
// that noted it.
thread_local std::wstring companion_error;

}  // namespace

bool AcceptCompanion(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(file, &info)) {
    NoteCompanionFailure();
    return false;
  }
  // The caller must open with FILE_FLAG_OPEN_REPARSE_POINT: otherwise these are the attributes of
  // a link's target, and the link passes.
  if (::GetFileType(file) != FILE_TYPE_DISK ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
    NoteCompanionRefusal(L"it is a link or no regular file, and it is not followed");
    return false;
  }
  return true;
}

void NoteCompanionRefusal(const std::wstring& why) { companion_error = why; }

void NoteCompanionFailure() { companion_error = LastFileErrorText(); }

std::wstring LastCompanionErrorText() {
  return companion_error.empty() ? std::wstring(L"unknown error") : companion_error;
}

std::wstring OpenCompanionErrorText() { return LastFileErrorText(); }

bool RemoveCompanion(const std::wstring& path, const std::wstring& /*store_path*/) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return ::GetLastError() == ERROR_FILE_NOT_FOUND;
  if ((attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
    NoteCompanionRefusal(L"it is a link or no regular file, and it is not followed");
    return false;
  }
  // A file that vanished since the attributes were read counts as removed.
  if (::DeleteFileW(path.c_str()) || ::GetLastError() == ERROR_FILE_NOT_FOUND) return true;
  NoteCompanionFailure();
  return false;
}

}  // namespace tarnexa::platform
