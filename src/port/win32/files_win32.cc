// Files are opened by their wide path. The ANSI form would replace what the
// code page lacks with look-alikes or '?', and so could name another file.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cwchar>
#include <memory>
#include <string>
#include <utility>

#include "port/port.h"
#include "port/win32/opened_file.h"

namespace mavrelon::port {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// 2^62: no file gets this long, and Wine's server keeps the range in a signed
// 64-bit offset.
constexpr DWORD kLockOffsetHigh = 0x40000000;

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

// "\\?\C:\..." or "\\?\UNC\...".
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

// Sharing everything lets a replacement rename over the file while it is
// read.
std::FILE* OpenStream(const std::wstring& path, const FileId& expected) {
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  BY_HANDLE_FILE_INFORMATION info;
  if (::GetFileType(file) != FILE_TYPE_DISK || !::GetFileInformationByHandle(file, &info) ||
      !(FileId{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow} == expected)) {
    ::CloseHandle(file);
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
  HANDLE file = ::CreateFileW(full.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  BY_HANDLE_FILE_INFORMATION info;
  const bool same = ::GetFileInformationByHandle(file, &info) &&
                    !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
                    info.dwVolumeSerialNumber == found.dwVolumeSerialNumber &&
                    info.nFileIndexHigh == found.nFileIndexHigh &&
                    info.nFileIndexLow == found.nFileIndexLow;
  ::CloseHandle(file);
  if (!same) full.clear();
  return full;
}

}  // namespace

PathState Probe(const wchar_t* path, FileId* id, DWORD* attributes, std::wstring* final_path) {
  if (path == nullptr || *path == 0) return PathState::kUnreachable;
  const std::wstring reachable = Reachable(path);
  // No access asked: a device name ("COM1", "aux.xml") opens without
  // waiting, and it is turned down before anything reads it.
  HANDLE file = ::CreateFileW(reachable.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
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
  if (::GetFileType(file) == FILE_TYPE_DISK && ::GetFileInformationByHandle(file, &info) &&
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
OpenedFile::OpenedFile(const wchar_t* path) : impl_(std::make_unique<Impl>()) {
  const DWORD saved = ::GetLastError();  // the host's last-error value
  impl_->state = Probe(path, &impl_->id, nullptr, &impl_->path);
  if (impl_->state != PathState::kOther && impl_->path.empty())
    impl_->state = PathState::kUnreachable;
  if (impl_->state == PathState::kFile) impl_->stream = OpenStream(impl_->path, impl_->id);
  if (impl_->stream != nullptr) ::SetLastError(saved);
}
OpenedFile::OpenedFile(OpenedFile&& other) noexcept = default;
OpenedFile& OpenedFile::operator=(OpenedFile&& other) noexcept = default;
OpenedFile::~OpenedFile() = default;

// The lock is one byte far past any end a file can reach, so that it never
// keeps a reader from the content; the handle shares everything, so that it
// keeps no replacement from renaming over the file.
OpenedFile OpenedFile::ForWriting(const wchar_t* path) {
  for (;;) {
    OpenedFile opened(path);
    Impl* impl = opened.impl_.get();
    if (impl->state != PathState::kFile) return opened;
    HANDLE lock = ::CreateFileW(impl->path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (lock == INVALID_HANDLE_VALUE) return opened;  // unlocked, as a new file is
    impl->lock = lock;                                // released with opened
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(lock, &info) ||
        !(FileId{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow} == impl->id))
      continue;  // the name moved on between the two opens
    OVERLAPPED range{};
    range.Offset = 0;
    range.OffsetHigh = kLockOffsetHigh;
    if (!::LockFileEx(lock, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &range)) {
      ::CloseHandle(lock);
      impl->lock = INVALID_HANDLE_VALUE;
      return opened;
    }
    // Another writer may have replaced the file while we waited: then the
    // lock guards a file that the name no longer reaches.
    FileId now;
    if (Probe(impl->path.c_str(), &now, nullptr, nullptr) == PathState::kFile && now == impl->id)
      return opened;
  }
}

bool OpenedFile::locked() const { return impl_ && impl_->lock != INVALID_HANDLE_VALUE; }

PathState OpenedFile::state() const { return impl_ ? impl_->state : PathState::kUnreachable; }

std::FILE* OpenedFile::stream() const { return impl_ ? impl_->stream : nullptr; }

std::FILE* OpenedFile::ReleaseStream() {
  if (!impl_) return nullptr;
  std::FILE* stream = impl_->stream;
  impl_->stream = nullptr;
  return stream;
}

void SetLastErrorValue(std::uint32_t value) { ::SetLastError(value); }

std::uint32_t LastErrorValue() { return ::GetLastError(); }

}  // namespace mavrelon::port
