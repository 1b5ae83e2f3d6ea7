// Companion files on Windows: a reparse point at the final name is refused;
// the new file takes its folder's security, as every replacement's does.
#include <windows.h>

#include <string>

#include "port/port.h"
#include "port/win32/opened_file.h"
#include "port/win32/seamed_calls.h"

namespace mavrelon::port {
namespace {

std::wstring LastName(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

bool SameName(const std::wstring& a, const std::wstring& b) {
  return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// Whether the file found at path was found under path's own final name.
// Under Wine a Unix symbolic link shows no reparse point and opens the file
// at its end, whose final path then ends in that file's name, not the
// link's. A name given in its short 8.3 form is the file's own too.
bool FoundUnderItsOwnName(const wchar_t* path, const std::wstring& final_path) {
  wchar_t* part = nullptr;
  wchar_t full[MAX_PATH];
  const DWORD length = ::GetFullPathNameW(path, MAX_PATH, full, &part);
  // A name too long for this buffer is no short name: compare it as given.
  const std::wstring given =
      length > 0 && length < MAX_PATH && part != nullptr ? std::wstring(part) : LastName(path);
  const std::wstring found = LastName(final_path);
  if (SameName(given, found)) return true;
  WIN32_FIND_DATAW entry;
  HANDLE search = ::FindFirstFileW(path, &entry);
  if (search == INVALID_HANDLE_VALUE) return false;
  ::FindClose(search);
  return SameName(given, entry.cAlternateFileName) && SameName(found, entry.cFileName);
}

}  // namespace

OpenedFile OpenCompanion(const wchar_t* path, const OpenedFile& /*principal*/) {
  const DWORD attributes = seamed::GetFileAttributesW(path);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    ::SetLastError(ERROR_CANT_ACCESS_FILE);
    return OpenedFile();
  }
  OpenedFile opened(path);
  if (opened.state() == PathState::kFile && !FoundUnderItsOwnName(path, opened.impl()->path)) {
    ::SetLastError(ERROR_CANT_ACCESS_FILE);
    return OpenedFile();
  }
  return opened;
}

// No folder here is shared as a sticky POSIX one is: who may add or remove a
// name is its access list's to say.
bool MeetsRefusedLink(const wchar_t* /*path*/) { return false; }

bool PlantedByAnother(const OpenedFile& /*file*/) { return false; }

bool TakeMetadataOf(Replacement& replacement, const OpenedFile& /*principal*/) {
  return replacement.stream() != nullptr;
}

}  // namespace mavrelon::port
