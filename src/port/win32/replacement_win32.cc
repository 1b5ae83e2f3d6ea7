// A replacement file on Windows: written beside the target through the wide
// path, in text mode (LF becomes CR LF), and moved over the target in one
// step by MoveFileExW. A read-only target is not replaced: the move is
// refused, as Windows refuses to overwrite such a file.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <cstdio>
#include <new>
#include <string>
#include <utility>

#include "port/port.h"

namespace mavrelon::port {
namespace {

// The attributes that a replaced file keeps. Read-only is not among them: a
// read-only target refuses the move before they would matter.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

std::wstring FullPath(const wchar_t* path) {
  const DWORD size = ::GetFullPathNameW(path, 0, nullptr, nullptr);
  if (size == 0) return {};
  std::wstring full(size, L'\0');
  const DWORD length = ::GetFullPathNameW(path, size, full.data(), nullptr);
  if (length == 0 || length >= size) return {};
  full.resize(length);
  return full;
}

// Where a symbolic link points, so that the link itself is left in place.
std::wstring FinalPath(const std::wstring& path) {
  HANDLE file = ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::wstring final_path;
  const DWORD flags = FILE_NAME_NORMALIZED | VOLUME_NAME_DOS;
  const DWORD size = ::GetFinalPathNameByHandleW(file, nullptr, 0, flags);
  if (size != 0) {
    final_path.assign(size, L'\0');
    const DWORD length = ::GetFinalPathNameByHandleW(file, final_path.data(), size, flags);
    final_path.resize(length != 0 && length < size ? length : 0);
  }
  ::CloseHandle(file);
  return final_path;
}

// Creates a new, empty file in the target's folder; it holds the target's
// name, so that a file left behind by a crash says what it belonged to.
HANDLE CreateTemporary(const std::wstring& target, std::wstring* temp) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    *temp = target + L"." + std::to_wstring(::GetCurrentProcessId()) + L"-" +
            std::to_wstring(counter++) + L".tmp";
    HANDLE file = ::CreateFileW(temp->c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  return INVALID_HANDLE_VALUE;
}

class Win32Replacement final : public Replacement {
 public:
  Win32Replacement(std::wstring target, std::wstring temp, std::FILE* stream, DWORD attributes)
      : target_(std::move(target)), temp_(std::move(temp)), stream_(stream), attributes_(attributes) {}

  ~Win32Replacement() override {
    if (stream_ != nullptr) std::fclose(stream_);
    if (!committed_) ::DeleteFileW(temp_.c_str());
  }

  std::FILE* stream() override { return stream_; }

  bool Commit() override {
    if (stream_ == nullptr) return false;
    bool ok = std::fflush(stream_) == 0 && std::ferror(stream_) == 0;
    ok = ok && ::_commit(::_fileno(stream_)) == 0;
    ok = std::fclose(stream_) == 0 && ok;
    stream_ = nullptr;
    if (ok && attributes_ != 0) ::SetFileAttributesW(temp_.c_str(), attributes_);
    ok = ok && ::MoveFileExW(temp_.c_str(), target_.c_str(),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    committed_ = ok;
    if (!ok) ::DeleteFileW(temp_.c_str());
    return ok;
  }

 private:
  const std::wstring target_;
  const std::wstring temp_;
  std::FILE* stream_;
  const DWORD attributes_;  // given to the new file before the move
  bool committed_ = false;
};

}  // namespace

std::unique_ptr<Replacement> Replacement::Create(const wchar_t* path) {
  if (path == nullptr || *path == 0) return nullptr;
  std::wstring target = FullPath(path);
  if (target.empty()) return nullptr;

  DWORD attributes = ::GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    target = FinalPath(target);
    if (target.empty()) return nullptr;
    attributes = ::GetFileAttributesW(target.c_str());
  }
  attributes = attributes == INVALID_FILE_ATTRIBUTES ? 0 : attributes & kKeptAttributes;

  std::wstring temp;
  HANDLE file = CreateTemporary(target, &temp);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_TEXT);
  if (fd == -1) {
    ::CloseHandle(file);
    ::DeleteFileW(temp.c_str());
    return nullptr;
  }
  std::FILE* stream = ::_wfdopen(fd, L"wt");
  if (stream == nullptr) {
    ::_close(fd);
    ::DeleteFileW(temp.c_str());
    return nullptr;
  }
  auto* replacement = new (std::nothrow) Win32Replacement(std::move(target), temp, stream, attributes);
  if (replacement == nullptr) {
    std::fclose(stream);
    ::DeleteFileW(temp.c_str());
  }
  return std::unique_ptr<Replacement>(replacement);
}

}  // namespace mavrelon::port
