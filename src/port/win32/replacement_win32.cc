// A replacement file on Windows: made in the target's folder under a name of
// our own, kept open from its creation to the commit, and put in the
// target's place by renaming that open file. Nothing after the creation
// acts on the new file's name: whatever someone puts under it, or however
// long a reader holds it, the file we wrote is the one that moves, and one
// that does not move goes when our handle closes.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "port/port.h"
#include "port/win32/new_files.h"
#include "port/win32/opened_file.h"
#include "port/win32/seamed_calls.h"

namespace mavrelon::port {
namespace {

// The attributes that a replaced file keeps. Read-only is not among them: a
// read-only target is never replaced.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr int kNameAttempts = 100;
constexpr int kSwapAttempts = 10;

std::wstring FolderOf(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring(L".\\") : path.substr(0, slash + 1);
}

// A FILE_RENAME_INFO that moves an open file to a full path.
class RenameRequest {
 public:
  RenameRequest() = default;
  RenameRequest(const std::wstring& to, bool replace) {
    const std::size_t name_bytes = to.size() * sizeof(wchar_t);
    size_ = offsetof(FILE_RENAME_INFO, FileName) + name_bytes + sizeof(wchar_t);
    storage_ = std::make_unique<std::max_align_t[]>(size_ / sizeof(std::max_align_t) + 1);
    auto* request = reinterpret_cast<FILE_RENAME_INFO*>(storage_.get());
    std::memset(request, 0, size_);
    request->ReplaceIfExists = replace ? TRUE : FALSE;
    request->RootDirectory = nullptr;
    request->FileNameLength = static_cast<DWORD>(name_bytes);
    std::memcpy(request->FileName, to.c_str(), name_bytes + sizeof(wchar_t));
  }

  bool Apply(HANDLE file) const {
    return storage_ && seamed::SetFileInformationByHandle(file, FileRenameInfo, storage_.get(),
                                                          static_cast<DWORD>(size_)) != 0;
  }

 private:
  std::unique_ptr<std::max_align_t[]> storage_;
  std::size_t size_ = 0;
};

bool SameFile(HANDLE file, const FileId& id, DWORD* attributes) {
  BY_HANDLE_FILE_INFORMATION info;
  if (::GetFileType(file) != FILE_TYPE_DISK || !seamed::GetFileInformationByHandle(file, &info))
    return false;
  *attributes = info.dwFileAttributes;
  return FileId{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow} == id;
}

// Whether the volume that file is on keeps access lists (FAT does not).
bool KeepsAccessLists(HANDLE file) {
  DWORD flags = 0;
  return !::GetVolumeInformationByHandleW(file, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0) ||
         (flags & FILE_PERSISTENT_ACLS) != 0;
}

// Gives the new file exactly the target's access list, through the two
// handles, before any content goes in: its entries as they are, inherited
// ones included, and whether it is protected. SetSecurityInfo would merge
// into a list that is not protected what the folder passes on (and Wine
// reports no list as protected), so that the copy could let more people in
// than the target; the kernel's own call takes the descriptor as it is. Its
// owner stays the process's: giving a file away takes a privilege that a
// save need not have, and asking for the right to (WRITE_OWNER) could make
// the new file's creation fail. False when the list cannot be had or given
// on a volume that keeps access lists: the new file would then have its
// folder's, which may be wider.
bool CopySecurity(const std::wstring& target, const FileId& id, HANDLE to) {
  HANDLE from =
      seamed::CreateFileW(target.c_str(), READ_CONTROL, kShareAll, nullptr, OPEN_EXISTING,
                          FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (from == INVALID_HANDLE_VALUE) return !KeepsAccessLists(to);
  DWORD attributes = 0;
  DWORD size = 0;
  std::unique_ptr<std::max_align_t[]> descriptor;
  bool ok = false;
  {
    // Open only while the list is read: Wine renames over no open file.
    const ClosedAtEnd closed{from};
    ok = SameFile(from, id, &attributes);
    if (ok) {
      ::GetKernelObjectSecurity(from, DACL_SECURITY_INFORMATION, nullptr, 0, &size);
      descriptor = std::make_unique<std::max_align_t[]>(size / sizeof(std::max_align_t) + 1);
      ok = size != 0 && ::GetKernelObjectSecurity(from, DACL_SECURITY_INFORMATION, descriptor.get(),
                                                  size, &size);
    }
  }
  ok = ok && ::SetKernelObjectSecurity(to, DACL_SECURITY_INFORMATION, descriptor.get());
  return ok || !KeepsAccessLists(to);
}

// Invariant: once the new file exists, file_ is our handle of it, which
// alone may delete or rename it (it is shared for reading only); the file
// is marked for deletion except during the swap itself, so that it goes when
// the last handle of it closes, whoever holds one and however this process
// ends. What a kill leaves in the two moments without the mark (right after
// the creation, right before the rename) the next replacement of the target
// takes away. Commit allocates nothing.
class Win32Replacement final : public Replacement {
 public:
  Win32Replacement(const OpenedFile::Impl& target, DWORD attributes, Swap swap)
      : target_(target.path),
        existed_(target.state == PathState::kFile),
        id_(target.id),
        stamp_(target.stamp),
        attributes_(attributes),
        swap_(swap) {}
  Win32Replacement(const Win32Replacement&) = delete;
  Win32Replacement& operator=(const Win32Replacement&) = delete;

  ~Win32Replacement() override {
    if (stream_ != nullptr) std::fclose(stream_);
    if (file_ != INVALID_HANDLE_VALUE) {
      if (!committed_) SetDeletePending(file_, true);
      ::CloseHandle(file_);
    }
  }

  bool Open(Mode mode) {
    // The renames of the commit, made now so that it needs no memory.
    const std::wstring folder = FolderOf(target_);
    const std::wstring prefix = NewFilePrefix(target_);
    into_place_ = RenameRequest(target_, existed_);
    if (existed_ && swap_ == Swap::kKeepSecurity) {
      aside_ = RenameRequest(folder + DrawnName(AsidePrefix()), false);
      into_empty_ = RenameRequest(target_, false);
    }
    RemoveLeftovers(folder, prefix);

    // In the target's folder, so that the swap stays on one volume. A name
    // that exists (a file left by a crash, or planted) is never opened.
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < kNameAttempts && file == INVALID_HANDLE_VALUE; ++attempt) {
      const std::wstring name = folder + DrawnName(prefix);
      file = seamed::CreateFileW(name.c_str(), GENERIC_WRITE | DELETE | WRITE_DAC, FILE_SHARE_READ,
                                 nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (file == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS &&
          ::GetLastError() != ERROR_ALREADY_EXISTS)
        return false;
    }
    if (file == INVALID_HANDLE_VALUE) return false;
    file_ = file;
    if (!SetDeletePending(file_, true)) return false;
    if (existed_ && !CopySecurity(target_, id_, file_)) return false;

    // The stream writes through a handle of its own, which fclose closes;
    // ours stays for the swap.
    HANDLE duplicate = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), file_, ::GetCurrentProcess(), &duplicate,
                           GENERIC_WRITE, FALSE, 0))
      return false;
    const bool text = mode == Mode::kText;
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(duplicate),
                                     _O_WRONLY | (text ? _O_TEXT : _O_BINARY));
    if (fd == -1) {
      ::CloseHandle(duplicate);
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
    if (stream_ == nullptr || file_ == INVALID_HANDLE_VALUE) return false;
    bool ok = Flush(stream_) == 0 && std::ferror(stream_) == 0;
    ok = std::fclose(stream_) == 0 && ok;
    stream_ = nullptr;
    ok = ok && seamed::FlushFileBuffers(file_) != 0;
    ok = ok && KeepAttributes();
    ok = ok && PutInPlace();
    committed_ = ok;
    if (!ok) SetDeletePending(file_, true);
    ::CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
    return ok;
  }

 private:
  // The stream's bytes to the file. A write cut short puts half of what the
  // file holds by then in it, as a disk that fills midway.
  static int Flush(std::FILE* stream) {
    return fault_seam::Through(
        EOF, [&] { return std::fflush(stream); },
        [&] {
          const int fd = ::_fileno(stream);
          if (std::fflush(stream) == 0) ::_chsize_s(fd, ::_filelengthi64(fd) / 2);
          ::SetLastError(ERROR_DISK_FULL);
          return EOF;
        });
  }

  bool KeepAttributes() const {
    if (attributes_ == 0) return true;
    FILE_BASIC_INFO info{};  // zero times: left as they are
    info.FileAttributes = attributes_;
    return seamed::SetFileInformationByHandle(file_, FileBasicInfo, &info, sizeof info) != 0;
  }

  // Whether the open target is the file that was opened, unchanged since: a
  // write in place (an append, an editor that truncates and writes) changes
  // its size or its last-write or change time.
  bool Unchanged(HANDLE now, DWORD* attributes) const {
    FileStamp stamp;
    return SameFile(now, id_, attributes) &&
           (stamp_.size < 0 || (StampOf(now, &stamp) && stamp == stamp_));
  }

  // The name must still reach the file that was opened (for a new target:
  // nothing), itself and not through a link, and unchanged. Windows refuses
  // to replace a read-only file or a folder; Wine would not always, so the
  // refusal is made here, for both alike.
  bool StillTheTarget() const {
    HANDLE now = seamed::CreateFileW(
        target_.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (now == INVALID_HANDLE_VALUE) return !existed_ && ::GetLastError() == ERROR_FILE_NOT_FOUND;
    DWORD attributes = 0;
    const bool same = existed_ && Unchanged(now, &attributes) &&
                      !(attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY |
                                      FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE));
    ::CloseHandle(now);
    return same;
  }

  // Our open file is renamed over the target in one step, right after the
  // check: only taking the deletion mark off, which a marked file's rename
  // needs, comes between them, and the mark is back as soon as the rename
  // fails. A reader, a virus scanner or the indexer holding the target
  // without sharing its deletion refuses the rename for a moment; a few
  // short waits ride that out, each with the check again.
  bool PutInPlace() const {
    for (int attempt = 0;; ++attempt) {
      if (!StillTheTarget()) return false;
      if (!SetDeletePending(file_, false)) return false;  // the caller marks it again
      if (into_place_.Apply(file_)) return true;
      const DWORD error = ::GetLastError();
      SetDeletePending(file_, true);
      if (error == ERROR_ACCESS_DENIED && SwapAside()) return true;
      if (attempt + 1 == kSwapAttempts ||
          (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION))
        return false;
      ::Sleep(10 * (attempt + 1));
    }
  }

  // Wine never renames over a file that any handle holds open, a reader's
  // that shares everything or the writers' lock; its ReplaceFileW moves the
  // old file aside first. So does this, through a handle of the old file
  // whose identity it checks: the old file moves to a name of ours, ours to
  // the target's name, which fails if anything appeared there in between
  // (then the old one goes back), and the old file goes when its last
  // handle closes. That handle does not share deletion, so from the check
  // on nobody renames over the old file: this way leaves no writer's change
  // to overwrite. For a moment the name holds no file, which only
  // Swap::kKeepSecurity accepts.
  bool SwapAside() const {
    if (!existed_ || swap_ != Swap::kKeepSecurity) return false;
    // Not shared for deletion: nobody else can move or remove it meanwhile.
    HANDLE old = seamed::CreateFileW(
        target_.c_str(), DELETE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (old == INVALID_HANDLE_VALUE) return false;
    DWORD attributes = 0;
    // Our file's mark comes off before the old file moves, so that nothing
    // but the rename of ours comes between the two renames.
    bool ok = Unchanged(old, &attributes) &&
              !(attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY |
                              FILE_ATTRIBUTE_REPARSE_POINT)) &&
              SetDeletePending(file_, false) && aside_.Apply(old);
    if (ok && !into_empty_.Apply(file_)) {
      into_empty_.Apply(old);
      ok = false;
    }
    if (ok) {
      SetDeletePending(old, true);
    } else {
      SetDeletePending(file_, true);
    }
    ::CloseHandle(old);
    return ok;
  }

  const std::wstring target_;
  const bool existed_;
  const FileId id_;
  const FileStamp stamp_;   // of the target when it was opened
  const DWORD attributes_;  // given to the new file before the swap
  const Swap swap_;
  RenameRequest into_place_;  // ours to the target's name
  RenameRequest aside_;       // the old file away
  RenameRequest into_empty_;  // to the target's name only while it holds nothing
  HANDLE file_ = INVALID_HANDLE_VALUE;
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
