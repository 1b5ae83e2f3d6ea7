// A replacement file on Windows: written beside the target through the wide
// path, in text mode (LF becomes CR LF), and moved over the target in one
// step by MoveFileExW. A read-only target is not replaced, as Windows
// programs leave such a file alone.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <utility>

#include "port/port.h"

namespace mavrelon::port {
namespace {

// The attributes that a replaced file keeps. Read-only is not among them: a
// read-only target is never replaced.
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
  HANDLE file =
      ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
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

// Invariant: once the new file exists, this object owns it (its name and its
// stream), so that nothing can leave the file behind; every allocation that
// could throw happens before the file is made.
class Win32Replacement final : public Replacement {
 public:
  Win32Replacement(std::wstring target, DWORD attributes)
      : target_(std::move(target)), attributes_(attributes) {}

  ~Win32Replacement() override {
    if (stream_ != nullptr) std::fclose(stream_);
    if (!temp_.empty() && !committed_) ::DeleteFileW(temp_.c_str());
  }

  // Makes the new file beside the target. Its name holds the target's, so
  // that a file left behind by a crash says what it belonged to.
  bool Open() {
    static std::atomic<unsigned> counter{0};
    HANDLE file = INVALID_HANDLE_VALUE;
    std::wstring name;
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
      name = target_ + L"." + std::to_wstring(::GetCurrentProcessId()) + L"-" +
             std::to_wstring(counter++) + L".tmp";
      file = ::CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
      if (file == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) return false;
    }
    if (file == INVALID_HANDLE_VALUE) return false;
    temp_.swap(name);  // no allocation: the file is ours from here on

    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_TEXT);
    if (fd == -1) {
      ::CloseHandle(file);
      return false;
    }
    stream_ = ::_wfdopen(fd, L"wt");
    if (stream_ == nullptr) {
      ::_close(fd);
      return false;
    }
    return true;
  }

  std::FILE* stream() override { return stream_; }

  bool Commit() override {
    if (stream_ == nullptr) return false;
    bool ok = std::fflush(stream_) == 0 && std::ferror(stream_) == 0;
    ok = ok && ::_commit(::_fileno(stream_)) == 0;
    ok = std::fclose(stream_) == 0 && ok;
    stream_ = nullptr;
    // Windows refuses to move over a read-only file or a folder; Wine would
    // not always, so the refusal is made here, for both alike.
    const DWORD current = ::GetFileAttributesW(target_.c_str());
    if (current != INVALID_FILE_ATTRIBUTES &&
        (current & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
      ok = false;
    if (ok && attributes_ != 0) ::SetFileAttributesW(temp_.c_str(), attributes_);
    ok = ok && MoveOverTarget();
    committed_ = ok;
    if (!ok) ::DeleteFileW(temp_.c_str());
    return ok;
  }

 private:
  // A reader, a virus scanner or the indexer holding the target open makes
  // the move fail for a moment; a few short waits ride that out.
  bool MoveOverTarget() const {
    for (int attempt = 0;; ++attempt) {
      if (::MoveFileExW(temp_.c_str(), target_.c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
      const DWORD error = ::GetLastError();
      if (attempt == 9 || (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION))
        return false;
      ::Sleep(10 * (attempt + 1));
    }
  }

  const std::wstring target_;
  const DWORD attributes_;  // given to the new file before the move
  std::wstring temp_;       // empty until the new file exists
  std::FILE* stream_ = nullptr;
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

  auto replacement = std::make_unique<Win32Replacement>(std::move(target), attributes);
  if (!replacement->Open()) return nullptr;
  return replacement;
}

}  // namespace mavrelon::port
