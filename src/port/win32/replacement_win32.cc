// A replacement file on Windows: made in the target's folder through the
// wide path, and put in its place in one step. An existing target is
// replaced with ReplaceFileW, which keeps its security descriptor,
// attributes and streams; a new one is moved into place with MoveFileExW,
// which fails if anything appeared there. A read-only target is not
// replaced, as Windows programs leave such a file alone.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>
#include <utility>

#include "port/port.h"
#include "port/win32/opened_file.h"

namespace mavrelon::port {
namespace {

// The attributes that a replaced file keeps, should the replacement not
// carry them over itself. Read-only is not among them: a read-only target is
// never replaced.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

std::wstring FolderOf(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash + 1);
}

// Invariant: once the new file exists, this object owns it (its name and its
// stream), so that nothing can leave the file behind; every allocation that
// could throw happens before the file is made.
class Win32Replacement final : public Replacement {
 public:
  Win32Replacement(const OpenedFile::Impl& target, DWORD attributes, Swap swap)
      : target_(target.path),
        existed_(target.state == PathState::kFile),
        id_(target.id),
        attributes_(attributes),
        swap_(swap) {}
  Win32Replacement(const Win32Replacement&) = delete;
  Win32Replacement& operator=(const Win32Replacement&) = delete;

  ~Win32Replacement() override {
    if (stream_ != nullptr) std::fclose(stream_);
    if (!temp_.empty() && !committed_) ::DeleteFileW(temp_.c_str());
  }

  // GetTempFileNameW makes a file of a name nobody uses yet, in the target's
  // folder so that the replacement stays on one volume.
  bool Open(Mode mode) {
    std::wstring name(MAX_PATH + 1, L'\0');
    if (::GetTempFileNameW(FolderOf(target_).c_str(), L"rpl", 0, name.data()) == 0) return false;
    name.resize(std::wcslen(name.c_str()));
    temp_.swap(name);  // no allocation: the file is ours from here on

    HANDLE file = ::CreateFileW(temp_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool text = mode == Mode::kText;
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file),
                                     _O_WRONLY | (text ? _O_TEXT : _O_BINARY));
    if (fd == -1) {
      ::CloseHandle(file);
      return false;
    }
    stream_ = ::_wfdopen(fd, text ? L"wt" : L"wb");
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
    ok = ok && StillTheTarget();
    if (ok && attributes_ != 0) ::SetFileAttributesW(temp_.c_str(), attributes_);
    ok = ok && PutInPlace();
    committed_ = ok;
    if (!ok) ::DeleteFileW(temp_.c_str());
    return ok;
  }

 private:
  // The name must still reach the file that was opened (for a new target:
  // nothing). Windows refuses to replace a read-only file or a folder; Wine
  // would not always, so the refusal is made here, for both alike.
  bool StillTheTarget() const {
    FileId now;
    DWORD attributes = 0;
    const PathState state = Probe(target_.c_str(), &now, &attributes, nullptr);
    if (!existed_) return state == PathState::kMissing;
    return state == PathState::kFile && now == id_ && !(attributes & FILE_ATTRIBUTE_READONLY);
  }

  // A reader, a virus scanner or the indexer holding the target open makes
  // the replacement fail for a moment; a few short waits ride that out.
  bool PutInPlace() const {
    for (int attempt = 0;; ++attempt) {
      const BOOL done =
          existed_ && swap_ == Swap::kKeepSecurity
              ? ::ReplaceFileW(target_.c_str(), temp_.c_str(), nullptr,
                               REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
              : ::MoveFileExW(temp_.c_str(), target_.c_str(),
                              MOVEFILE_WRITE_THROUGH | (existed_ ? MOVEFILE_REPLACE_EXISTING : 0));
      if (done) return true;
      const DWORD error = ::GetLastError();
      if (attempt == 9 || (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION &&
                           error != ERROR_UNABLE_TO_REMOVE_REPLACED))
        return false;
      ::Sleep(10 * (attempt + 1));
    }
  }

  const std::wstring target_;
  const bool existed_;
  const FileId id_;
  const DWORD attributes_;  // given to the new file before the replacement
  const Swap swap_;
  std::wstring temp_;  // empty until the new file exists
  std::FILE* stream_ = nullptr;
  bool committed_ = false;
};

}  // namespace

// Windows gives a new file the security that its folder passes on, whatever
// new_file asks.
std::unique_ptr<Replacement> Replacement::Create(const OpenedFile& target, Mode mode,
                                                 NewFile /*new_file*/, Swap swap) {
  const OpenedFile::Impl* impl = target.impl();
  if (impl == nullptr || impl->path.empty()) return nullptr;
  if (impl->state != PathState::kFile && impl->state != PathState::kMissing) return nullptr;
  DWORD attributes = 0;
  if (impl->state == PathState::kFile) {
    FileId now;
    if (Probe(impl->path.c_str(), &now, &attributes, nullptr) != PathState::kFile ||
        !(now == impl->id) || (attributes & FILE_ATTRIBUTE_READONLY))
      return nullptr;
  }
  auto replacement = std::make_unique<Win32Replacement>(*impl, attributes & kKeptAttributes, swap);
  if (!replacement->Open(mode)) return nullptr;
  return replacement;
}

std::unique_ptr<Replacement> Replacement::Create(const wchar_t* path, Mode mode, NewFile new_file,
                                                 Swap swap) {
  const OpenedFile target(path);
  return Create(target, mode, new_file, swap);
}

}  // namespace mavrelon::port
