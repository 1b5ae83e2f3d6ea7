// A private folder on Windows: held from its creation on by a handle that
// does not share its deletion, so that nobody can move, replace or remove it
// meanwhile; each thing in it is opened as itself (a reparse point is not
// followed), looked at and deleted through that handle. Windows offers no
// documented open relative to a folder's handle (NtCreateFile's root folder
// is the native layer's), so an entry is opened by the held folder's path and
// its own name, which that folder's handle keeps meaning the same folder.
#include <windows.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "port/port.h"
#include "port/win32/seamed_calls.h"

namespace mavrelon::port {

// Invariant: folder is a handle of the private folder with DELETE access that
// shares its deletion with no one; path is its full path in the "\\?\" form
// that takes any length.
struct PrivateFolder::Impl {
  Impl() = default;
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  ~Impl() {
    if (folder != INVALID_HANDLE_VALUE) ::CloseHandle(folder);
  }

  HANDLE folder = INVALID_HANDLE_VALUE;
  std::wstring path;
};

namespace {

// Folders inside the private one entered at most, one handle each.
constexpr int kMaxDepth = 64;
// Listings of one folder at most: each after a pass that removed all that
// the one before showed, while something still appears in it.
constexpr int kMaxPasses = 8;

// The full path of path, with "\\?\" before it: the file functions then take
// it at any length, as it is.
std::wstring LongForm(const wchar_t* path) {
  std::wstring full;
  for (DWORD size = ::GetFullPathNameW(path, 0, nullptr, nullptr); size != 0;) {
    full.assign(size, L'\0');
    const DWORD length = ::GetFullPathNameW(path, size, full.data(), nullptr);
    if (length == 0) return {};
    if (length < size) {
      full.resize(length);
      break;
    }
    size = length;
  }
  if (full.rfind(L"\\\\?\\", 0) == 0 || full.rfind(L"\\\\.\\", 0) == 0) return full;
  if (full.rfind(L"\\\\", 0) == 0) return full.replace(0, 2, L"\\\\?\\UNC\\");
  if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\') return full.insert(0, L"\\\\?\\");
  return full;
}

// The thing itself at path, never what a reparse point there leads to, held
// so that nobody else can move or delete it while it is.
HANDLE OpenItself(const std::wstring& path, DWORD access) {
  return seamed::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

bool IsPlainFolder(const BY_HANDLE_FILE_INFORMATION& info) {
  return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
         (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

// Marks what handle holds for deletion, which is done when the handle
// closes: ERROR_SUCCESS, or why not (a folder that is not empty).
DWORD MarkForDeletion(HANDLE handle) {
  FILE_DISPOSITION_INFO disposition{TRUE};
  return seamed::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition,
                                            sizeof disposition)
             ? ERROR_SUCCESS
             : ::GetLastError();
}

DWORD RemoveEntries(HANDLE handle, const std::wstring& folder, int depth);

// Removes path, something in a held folder: ERROR_SUCCESS or the first
// failure's error.
DWORD RemoveEntry(const std::wstring& path, int depth) {
  const HANDLE entry = OpenItself(path, DELETE | FILE_READ_ATTRIBUTES | FILE_LIST_DIRECTORY);
  if (entry == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : error;
  }
  BY_HANDLE_FILE_INFORMATION info;
  DWORD error = ERROR_SUCCESS;
  if (!seamed::GetFileInformationByHandle(entry, &info)) {
    error = ::GetLastError();
  } else if (IsPlainFolder(info)) {
    error = depth >= kMaxDepth ? ERROR_TOO_MANY_NAMES : RemoveEntries(entry, path, depth + 1);
  }
  if (error == ERROR_SUCCESS) error = MarkForDeletion(entry);
  ::CloseHandle(entry);
  return error;
}

// The names in folder, which handle holds, but "." and "..", listed whole
// before anything is removed. Through the handle: a listing by the path
// would open the folder again without sharing the handle's deletion access,
// which the system refuses.
DWORD List(HANDLE folder, std::vector<std::wstring>* names) {
  std::vector<unsigned long long> buffer(64 * 1024 / sizeof(unsigned long long));
  const DWORD size = static_cast<DWORD>(buffer.size() * sizeof buffer[0]);
  for (FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;;
       kind = FileIdBothDirectoryInfo) {
    if (!seamed::GetFileInformationByHandleEx(folder, kind, buffer.data(), size)) {
      const DWORD error = ::GetLastError();
      return error == ERROR_NO_MORE_FILES ? ERROR_SUCCESS : error;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.data());
    for (DWORD offset = 0;;) {
      const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(bytes + offset);
      const std::wstring name(entry->FileName, entry->FileNameLength / sizeof(WCHAR));
      if (name != L"." && name != L"..") names->push_back(name);
      if (entry->NextEntryOffset == 0) break;
      offset += entry->NextEntryOffset;
    }
  }
}

// Removes what folder, which handle holds, holds: ERROR_SUCCESS or the first
// failure's error (the pass's other entries are removed all the same).
DWORD RemoveEntries(HANDLE handle, const std::wstring& folder, int depth) {
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    std::vector<std::wstring> names;
    if (const DWORD error = List(handle, &names); error != ERROR_SUCCESS) return error;
    if (names.empty()) return ERROR_SUCCESS;
    DWORD error = ERROR_SUCCESS;
    for (const std::wstring& name : names) {
      const DWORD failed = RemoveEntry(folder + L"\\" + name, depth);
      if (error == ERROR_SUCCESS) error = failed;
    }
    if (error != ERROR_SUCCESS) return error;
  }
  return ERROR_DIR_NOT_EMPTY;
}

}  // namespace

PrivateFolder::PrivateFolder() noexcept = default;
PrivateFolder::PrivateFolder(PrivateFolder&& other) noexcept = default;
PrivateFolder& PrivateFolder::operator=(PrivateFolder&& other) noexcept = default;
PrivateFolder::~PrivateFolder() = default;

bool PrivateFolder::held() const { return impl_ != nullptr; }

bool PrivateFolder::TakeOwnerBits() {
  if (held()) return true;
  ::SetLastError(ERROR_INVALID_HANDLE);
  return false;
}

bool PrivateFolder::Remove() {
  if (!held()) {
    ::SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  DWORD error = ERROR_SUCCESS;
  try {
    error = RemoveEntries(impl_->folder, impl_->path, 0);
  } catch (const std::bad_alloc&) {
    error = ERROR_NOT_ENOUGH_MEMORY;
  }
  if (error == ERROR_SUCCESS) error = MarkForDeletion(impl_->folder);
  if (error != ERROR_SUCCESS) {
    ::SetLastError(error);
    return false;
  }
  impl_.reset();  // the handle's close deletes the folder
  return true;
}

FolderMade MakePrivateFolder(const wchar_t* path, PrivateFolder* folder) {
  *folder = PrivateFolder();
  auto impl = std::make_unique<PrivateFolder::Impl>();
  if (path != nullptr && *path != L'\0') impl->path = LongForm(path);
  if (impl->path.empty()) {
    ::SetLastError(ERROR_INVALID_NAME);
    return FolderMade::kFailed;
  }
  const FolderMade made = MakePrivateFolder(impl->path.c_str());
  if (made != FolderMade::kMade) return made;
  impl->folder = OpenItself(impl->path, DELETE | FILE_READ_ATTRIBUTES | FILE_LIST_DIRECTORY);
  DWORD why = ::GetLastError();
  if (impl->folder != INVALID_HANDLE_VALUE) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!seamed::GetFileInformationByHandle(impl->folder, &info)) {
      why = ::GetLastError();
    } else if (IsPlainFolder(info)) {
      folder->impl_ = std::move(impl);
      return FolderMade::kMade;
    } else {
      why = ERROR_DIRECTORY;  // a link put in its place
    }
    ::CloseHandle(impl->folder);
    impl->folder = INVALID_HANDLE_VALUE;
  }
  // Only an empty folder goes: what another put there meanwhile stays.
  seamed::RemoveDirectoryW(impl->path.c_str());
  ::SetLastError(why);
  return FolderMade::kFailed;
}

}  // namespace mavrelon::port
