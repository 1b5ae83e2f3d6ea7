// Companion files on Windows: a reparse point at the final name is refused;
// the new file takes its folder's security, as every replacement's does.
#include <windows.h>

#include <cstdio>
#include <string>
#include <utility>

#include "port/port.h"
#include "port/win32/opened_file.h"
#include "port/win32/seamed_calls.h"

namespace mavrelon::port {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Closed however a check ends: the names it compares take memory.
struct Closer {
  HANDLE handle;
  ~Closer() {
    if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
  }
  HANDLE Release() { return std::exchange(handle, INVALID_HANDLE_VALUE); }
};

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

// Whether file, opened at path as itself (FILE_FLAG_OPEN_REPARSE_POINT), is
// a file on a disk, no reparse point, found under path's own final name; its
// identity in *id. False with the last-error value set: the system's for a
// call that failed, ERROR_CANT_ACCESS_FILE for a refusal. A final path that
// the system cannot tell (Wine, far beyond MAX_PATH) leaves the name as it
// was given.
bool IsTheCompanion(HANDLE file, const wchar_t* path, FileId* id) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!IsPlainDiskFile(file, &info)) return false;
  const std::wstring final_path = FinalPath(file);
  if (!final_path.empty() && !FoundUnderItsOwnName(path, final_path)) {
    ::SetLastError(ERROR_CANT_ACCESS_FILE);
    return false;
  }
  *id = FileId{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
  return true;
}

}  // namespace

bool IsPlainDiskFile(HANDLE file, BY_HANDLE_FILE_INFORMATION* info) {
  if (!seamed::GetFileInformationByHandle(file, info)) return false;
  if (::GetFileType(file) != FILE_TYPE_DISK ||
      (info->dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
    ::SetLastError(ERROR_CANT_ACCESS_FILE);
    return false;
  }
  return true;
}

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

bool AppendedFile::Append(const std::string& bytes) {
  if (!is_open()) {
    ::SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  HANDLE file = reinterpret_cast<HANDLE>(handle_);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::size_t rest = bytes.size() - done;
    const DWORD chunk = rest > 0x40000000 ? 0x40000000 : static_cast<DWORD>(rest);
    DWORD written = 0;
    const BOOL ok = fault_seam::Through(
        BOOL{FALSE},
        [&] { return ::WriteFile(file, bytes.data() + done, chunk, &written, nullptr); },
        [&] {
          DWORD part = 0;
          ::WriteFile(file, bytes.data() + done, chunk / 2, &part, nullptr);
          ::SetLastError(ERROR_DISK_FULL);
          return BOOL{FALSE};
        });
    if (!ok || written == 0) return false;
    done += written;
  }
  return true;
}

bool AppendedFile::Close() {
  if (!is_open()) {
    ::SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  return ::CloseHandle(reinterpret_cast<HANDLE>(std::exchange(handle_, -1))) != 0;
}

// Append-only access: the system puts every write at the end of the file. A
// missing one is made with CREATE_NEW, not OPEN_ALWAYS, which under Wine
// would make a file at the end of a Unix symbolic link that leads nowhere;
// another writer making it meanwhile leaves it to open, once.
AppendedFile OpenCompanionToAppend(const wchar_t* path, const OpenedFile& /*principal*/) {
  const auto open = [path](DWORD disposition) {
    return seamed::CreateFileW(path, FILE_APPEND_DATA | FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                               disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                               nullptr);
  };
  Closer file{open(OPEN_EXISTING)};
  if (file.handle == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_FILE_NOT_FOUND) {
    file.handle = open(CREATE_NEW);
    if (file.handle == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_FILE_EXISTS)
      file.handle = open(OPEN_EXISTING);
  }
  FileId id;
  if (file.handle == INVALID_HANDLE_VALUE || !IsTheCompanion(file.handle, path, &id))
    return AppendedFile();
  return AppendedFile(reinterpret_cast<std::intptr_t>(file.Release()));
}

// DeleteFileW would, under Wine, remove the file at the end of a Unix
// symbolic link put at the name since the check: the handle that is marked
// is the one whose identity was checked.
bool RemoveCompanion(OpenedFile companion) {
  if (std::FILE* stream = companion.ReleaseStream()) std::fclose(stream);
  const OpenedFile::Impl* impl = companion.impl();
  if (companion.state() == PathState::kMissing) return true;
  if (impl == nullptr || companion.state() != PathState::kFile) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  Closer file{seamed::CreateFileW(
      impl->path.c_str(), DELETE | FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
      FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr)};
  if (file.handle == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_FILE_NOT_FOUND;
  FileId id;
  if (!IsTheCompanion(file.handle, impl->path.c_str(), &id)) return false;
  if (!(id == impl->id)) {
    ::SetLastError(ERROR_CANT_ACCESS_FILE);
    return false;
  }
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  return seamed::SetFileInformationByHandle(file.handle, FileDispositionInfo, &disposition,
                                            sizeof disposition) != 0;
}

}  // namespace mavrelon::port
