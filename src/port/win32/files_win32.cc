// Files are opened by their wide path. The ANSI form would replace what the
// code page lacks with look-alikes or '?', and so could name another file.
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sddl.h>

#include <cwchar>
#include <memory>
#include <string>
#include <utility>

#include "port/port.h"
#include "port/win32/opened_file.h"
#include "port/win32/seamed_calls.h"

namespace mavrelon::port {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Grown to what the call reports, which changes if the current folder does
// in between.
std::wstring FullPath(const wchar_t* path) {
  std::wstring full;
  for (DWORD size = ::GetFullPathNameW(path, 0, nullptr, nullptr); size != 0;) {
    full.assign(size, L'\0');
    const DWORD length = ::GetFullPathNameW(path, size, full.data(), nullptr);
    if (length == 0) break;
    if (length < size) {
      full.resize(length);
      return full;
    }
    size = length;
  }
  return {};
}

// A full path in the form that the file functions take at any length: with
// "\\?\" before it, which turns off their own parsing (already done by
// GetFullPathNameW). Device paths ("\\.\") stay as they are.
std::wstring Unlimited(std::wstring full) {
  if (full.rfind(L"\\\\?\\", 0) == 0 || full.rfind(L"\\\\.\\", 0) == 0) return full;
  if (full.rfind(L"\\\\", 0) == 0) return full.replace(0, 2, L"\\\\?\\UNC\\");
  if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\') return full.insert(0, L"\\\\?\\");
  return full;
}

// The path that reaches what path names: itself while it is short enough
// for the file functions, which then read it as Windows programs do
// ("aux.xml" a device, trailing dots dropped); longer, its full form as
// above, which they read the same way but take at any length.
std::wstring Reachable(const wchar_t* path) {
  std::wstring full = FullPath(path);
  if (full.size() < MAX_PATH) return path;
  return Unlimited(std::move(full));
}

// Sharing everything lets a replacement rename over the file while it is
// read. The stamp is taken before anything is read, so that a write in place
// after it, read or not, tells at the commit. *swapped: the name reached
// another file by then, or none.
std::FILE* OpenStream(const std::wstring& path, const FileId& expected, FileStamp* stamp,
                      bool* swapped) {
  *swapped = false;
  HANDLE file = seamed::CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *swapped = ::GetLastError() == ERROR_FILE_NOT_FOUND;
    return nullptr;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (::GetFileType(file) != FILE_TYPE_DISK || !seamed::GetFileInformationByHandle(file, &info) ||
      !StampOf(file, stamp)) {
    ::CloseHandle(file);
    return nullptr;
  }
  if (!(FileId{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow} == expected)) {
    ::CloseHandle(file);
    *swapped = true;
    return nullptr;
  }
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
  if (fd == -1) {
    ::CloseHandle(file);
    return nullptr;
  }
  std::FILE* stream = ::_wfdopen(fd, L"rb");
  if (stream == nullptr) ::_close(fd);
  return stream;
}

// Wine's GetFinalPathNameByHandleW fails for a path much longer than
// MAX_PATH. The full path serves as well when its last name is the file
// itself, not a link to it.
std::wstring ItselfIfNoLink(const wchar_t* path, const BY_HANDLE_FILE_INFORMATION& found) {
  std::wstring full = Unlimited(FullPath(path));
  if (full.empty()) return full;
  HANDLE file =
      seamed::CreateFileW(full.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                          FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  BY_HANDLE_FILE_INFORMATION info;
  const bool same = seamed::GetFileInformationByHandle(file, &info) &&
                    !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
                    info.dwVolumeSerialNumber == found.dwVolumeSerialNumber &&
                    info.nFileIndexHigh == found.nFileIndexHigh &&
                    info.nFileIndexLow == found.nFileIndexLow;
  ::CloseHandle(file);
  if (!same) full.clear();
  return full;
}

}  // namespace

std::wstring FinalPath(HANDLE file) {
  const DWORD flags = FILE_NAME_NORMALIZED | VOLUME_NAME_DOS;
  std::wstring final_path;
  for (DWORD size = ::GetFinalPathNameByHandleW(file, nullptr, 0, flags); size != 0;) {
    final_path.assign(size, L'\0');
    const DWORD length = ::GetFinalPathNameByHandleW(file, final_path.data(), size, flags);
    if (length == 0) break;
    if (length < size) {
      final_path.resize(length);
      return final_path;
    }
    size = length;
  }
  return {};
}

bool StampOf(HANDLE file, FileStamp* stamp) {
  FILE_BASIC_INFO basic;
  FILE_STANDARD_INFO standard;
  if (!seamed::GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic) ||
      !seamed::GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard))
    return false;
  *stamp = FileStamp{standard.EndOfFile.QuadPart, basic.LastWriteTime.QuadPart,
                     basic.ChangeTime.QuadPart};
  return true;
}

PathState Probe(const wchar_t* path, FileId* id, DWORD* attributes, std::wstring* final_path) {
  if (path == nullptr || *path == 0) return PathState::kUnreachable;
  const std::wstring reachable = Reachable(path);
  // No access asked: a device name ("COM1", "aux.xml") opens without
  // waiting, and it is turned down before anything reads it.
  HANDLE file = seamed::CreateFileW(reachable.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
      return PathState::kUnreachable;
    if (final_path != nullptr) *final_path = Unlimited(FullPath(path));
    return PathState::kMissing;
  }
  // Closed however this ends: the paths below take memory, which may throw.
  const struct Closer {
    HANDLE handle;
    ~Closer() { ::CloseHandle(handle); }
  } closer{file};
  PathState state = PathState::kOther;
  BY_HANDLE_FILE_INFORMATION info;
  if (::GetFileType(file) == FILE_TYPE_DISK && seamed::GetFileInformationByHandle(file, &info) &&
      !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE))) {
    state = PathState::kFile;
    if (id != nullptr)
      *id = FileId{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
    if (attributes != nullptr) *attributes = info.dwFileAttributes;
    // Through a link: the file at its end, so that the link stays.
    if (final_path != nullptr) {
      *final_path = FinalPath(file);
      if (final_path->empty()) *final_path = ItselfIfNoLink(path, info);
    }
  }
  return state;
}

OpenedFile::OpenedFile() noexcept = default;
// A file replaced whole between the probe and the read-open is not
// unreadable: the path is probed again, a few times. Each new attempt means
// that another process put a new file there.
constexpr int kReaderAttempts = 8;

OpenedFile::OpenedFile(const wchar_t* path) : impl_(std::make_unique<Impl>()) {
  const DWORD saved = ::GetLastError();  // the host's last-error value
  for (int attempt = 1;; ++attempt) {
    impl_->state = Probe(path, &impl_->id, nullptr, &impl_->path);
    if (impl_->state != PathState::kOther && impl_->path.empty())
      impl_->state = PathState::kUnreachable;
    if (impl_->state != PathState::kFile) break;
    bool swapped = false;
    impl_->stream = OpenStream(impl_->path, impl_->id, &impl_->stamp, &swapped);
    if (impl_->stream != nullptr || !swapped || attempt == kReaderAttempts) break;
  }
  if (impl_->stream != nullptr) ::SetLastError(saved);
}
OpenedFile::OpenedFile(OpenedFile&& other) noexcept = default;
OpenedFile& OpenedFile::operator=(OpenedFile&& other) noexcept = default;
OpenedFile::~OpenedFile() = default;

namespace {

// The writers' lock of the file with identity id: a mutex named after it, in
// the namespace that all sessions share. Not a lock on a handle of the file:
// while any handle holds a file open, Windows (and Wine always) refuses to
// rename another file over it, and removing it leaves its name until the
// handle closes, so another program's save or removal would fail, or seem
// to, for as long as an export runs. A mutex goes with the last handle of
// it and is given up when its owner ends without letting go. Everyone may
// wait for it and let it go, so that writers running as different users of
// one file follow each other too. Null when it cannot be had by the deadline
// (the last-error value is then LockHeldErrorValue()) or at all: an object of
// another type under its name, or one that we may not open, is someone else's
// doing, and the writer refuses rather than going on unlocked.
HANDLE TakeWritersLock(const FileId& id, const LockDeadline& deadline) {
  std::wstring name = L"Global\\mavrelon-writer-";
  for (const DWORD part : {id.volume, id.high, id.low})
    for (int shift = 28; shift >= 0; shift -= 4) name += L"0123456789abcdef"[(part >> shift) & 15];
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(
          L"D:(A;;0x00100001;;;WD)", SDDL_REVISION_1, &descriptor, nullptr))
    return nullptr;
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
  // Asking for no more than the access list gives everyone: an existing
  // mutex of another user's opens too.
  HANDLE mutex =
      seamed::CreateMutexExW(&attributes, name.c_str(), 0, SYNCHRONIZE | MUTEX_MODIFY_STATE);
  const DWORD created = ::GetLastError();
  ::LocalFree(descriptor);
  if (mutex == nullptr) {
    ::SetLastError(created == ERROR_INVALID_HANDLE ? LockHeldErrorValue() : created);
    return nullptr;
  }
  // Abandoned: its owner ended without letting go, and it is ours now.
  const DWORD waited = seamed::WaitForSingleObject(mutex, deadline.RemainingMs());
  if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) return mutex;
  const DWORD why = waited == WAIT_TIMEOUT ? LockHeldErrorValue() : ::GetLastError();
  ::CloseHandle(mutex);
  ::SetLastError(why);
  return nullptr;
}

// Each restart means that another writer replaced the file meanwhile.
constexpr int kLockRestarts = 1000;

}  // namespace

// Nothing of the file is held open while the lock is waited for; once it is
// had, the file is opened as the constructor opens it and must be the one
// that the lock is named after, else the lock is let go and the writer starts
// again from what the name reaches now. One deadline bounds all the waits.
OpenedFile OpenedFile::ForWriting(const wchar_t* path, unsigned wait_ms) {
  const LockDeadline deadline(wait_ms);
  for (int restart = 0; restart < kLockRestarts; ++restart) {
    FileId id;
    if (Probe(path, &id, nullptr, nullptr) != PathState::kFile) return OpenedFile(path);
    // Let go however this ends, unless opened takes it.
    struct Held {
      HANDLE lock;
      ~Held() {
        if (lock == nullptr) return;
        ::ReleaseMutex(lock);
        ::CloseHandle(lock);
      }
    } held{TakeWritersLock(id, deadline)};
    if (held.lock == nullptr) return OpenedFile();  // refused: nothing read, nothing written
    OpenedFile opened(path);
    if (opened.state() != PathState::kFile) return opened;  // gone: nothing to guard
    if (!(opened.impl_->id == id)) continue;
    opened.impl_->lock = held.lock;  // let go with opened
    held.lock = nullptr;
    return opened;
  }
  return OpenedFile();
}

std::uint32_t LockHeldErrorValue() { return ERROR_LOCK_VIOLATION; }

bool OpenedFile::locked() const { return impl_ && impl_->lock != nullptr; }

PathState OpenedFile::state() const { return impl_ ? impl_->state : PathState::kUnreachable; }

std::FILE* OpenedFile::stream() const { return impl_ ? impl_->stream : nullptr; }

std::FILE* OpenedFile::ReleaseStream() {
  if (!impl_) return nullptr;
  std::FILE* stream = impl_->stream;
  impl_->stream = nullptr;
  return stream;
}

FolderMade MakePrivateFolder(const wchar_t* path) {
  if (path == nullptr || *path == L'\0') {
    ::SetLastError(ERROR_INVALID_NAME);
    return FolderMade::kFailed;
  }
  if (seamed::CreateDirectoryW(Reachable(path).c_str(), nullptr)) return FolderMade::kMade;
  const DWORD error = ::GetLastError();
  return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? FolderMade::kExists
                                                                     : FolderMade::kFailed;
}

void SetLastErrorValue(std::uint32_t value) { ::SetLastError(value); }

std::uint32_t LastErrorValue() { return ::GetLastError(); }

}  // namespace mavrelon::port
