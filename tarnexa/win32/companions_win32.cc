#include "tarnexa/win32/companions_win32.h"

#include <string>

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

// The platform layer's refusal of a companion, whatever it found at the name.
std::wstring OpenCompanionErrorText() {
  return ::GetLastError() == ERROR_CANT_ACCESS_FILE
             ? std::wstring(L"it is a link or no regular file, and it is not followed")
             : LastFileErrorText();
}

// The owner of a companion is not asked about here: the store is not opened.
mavrelon::port::OpenedFile CompanionPrincipal(const std::wstring& /*store_path*/) {
  return mavrelon::port::OpenedFile();
}

}  // namespace tarnexa::platform
