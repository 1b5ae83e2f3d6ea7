// Files are opened by their wide path. The ANSI form would replace what the
// code page lacks with look-alikes or '?', and so could name another file.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cwchar>
#include <memory>
#include <string>

#include "port/port.h"
#include "port/win32/opened_file.h"

namespace mavrelon::port {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::wstring FullPath(const wchar_t* path) {
  const DWORD size = ::GetFullPathNameW(path, 0, nullptr, nullptr);
  if (size == 0) return {};
  std::wstring full(size, L'\0');
  const DWORD length = ::GetFullPathNameW(path, size, full.data(), nullptr);
  if (length == 0 || length >= size) return {};
  full.resize(length);
  return full;
}

std::wstring FinalPath(HANDLE file) {
  const DWORD flags = FILE_NAME_NORMALIZED | VOLUME_NAME_DOS;
  const DWORD size = ::GetFinalPathNameByHandleW(file, nullptr, 0, flags);
  if (size == 0) return {};
  std::wstring final_path(size, L'\0');
  const DWORD length = ::GetFinalPathNameByHandleW(file, final_path.data(), size, flags);
  final_path.resize(length != 0 && length < size ? length : 0);
  return final_path;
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

}  // namespace

PathState Probe(const wchar_t* path, FileId* id, DWORD* attributes, std::wstring* final_path) {
  if (path == nullptr || *path == 0) return PathState::kUnreachable;
  // No access asked: a device name ("COM1", "aux.xml") opens without
  // waiting, and it is turned down before anything reads it.
  HANDLE file = ::CreateFileW(path, 0, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
      return PathState::kUnreachable;
    if (final_path != nullptr) *final_path = FullPath(path);
    return PathState::kMissing;
  }
  PathState state = PathState::kOther;
  BY_HANDLE_FILE_INFORMATION info;
  if (::GetFileType(file) == FILE_TYPE_DISK && ::GetFileInformationByHandle(file, &info) &&
      !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE))) {
    state = PathState::kFile;
    if (id != nullptr)
      *id = FileId{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
    if (attributes != nullptr) *attributes = info.dwFileAttributes;
    // Through a link: the file at its end, so that the link stays.
    if (final_path != nullptr) *final_path = FinalPath(file);
  }
  ::CloseHandle(file);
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

std::FILE* OpenForReading(const wchar_t* path) { return OpenedFile(path).ReleaseStream(); }

PathState StatPath(const wchar_t* path) {
  if (path == nullptr) return PathState::kUnreachable;
  return Probe(path, nullptr, nullptr, nullptr);
}

}  // namespace mavrelon::port
