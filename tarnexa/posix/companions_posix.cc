#include "tarnexa/posix/companions_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "port/port.h"
#include "tarnexa/platform.h"
#include "tarnexa/wide_text.h"

namespace tarnexa::platform {
namespace {

thread_local std::wstring companion_error;

// Retries what a signal interrupted; false on any other failure.
bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// O_NOFOLLOW gives ELOOP for a link at the final name.
void NoteOpenFailure(const std::string& path) {
  if (errno == ELOOP)
    NoteCompanionRefusal(L"a symbolic link is there, and it is not followed");
  else
    NoteCompanionFailure();
  (void)path;
}

constexpr wchar_t kRefusedLink[] =
    L"a symbolic link on the way belongs to another user, in a folder that others may write; it "
    L"is not followed";

}  // namespace

bool CompanionName(const std::wstring& path, std::string* name) {
  std::string narrow;
  if (!NarrowPath(path, &narrow)) return false;
  const std::size_t slash = narrow.find_last_of('/');
  const std::string base = slash == std::string::npos ? narrow : narrow.substr(slash + 1);
  std::wstring folder;
  if (!WidePath(slash == std::string::npos ? "." : (slash == 0 ? "/" : narrow.substr(0, slash)),
                &folder))
    return false;
  std::wstring resolved;
  std::string narrow_folder;
  if (base.empty() || base == "." || base == ".." ||
      !mavrelon::port::ResolvedPath(folder.c_str(), &resolved) ||
      !NarrowPath(resolved, &narrow_folder)) {
    if (mavrelon::port::MeetsRefusedLink(folder.c_str()))
      NoteCompanionRefusal(kRefusedLink);
    else
      NoteCompanionFailure();
    return false;
  }
  *name = (narrow_folder == "/" ? "" : narrow_folder) + "/" + base;
  return true;
}

bool StoreOwner(const std::wstring& store_path, uid_t* uid, gid_t* gid) {
  std::string narrow;
  struct stat info;
  if (!NarrowPath(store_path, &narrow) || ::stat(narrow.c_str(), &info) != 0) return false;
  *uid = info.st_uid;
  *gid = info.st_gid;
  return true;
}

bool AcceptCompanion(int fd, const std::wstring& store_path) {
  struct stat info;
  if (::fstat(fd, &info) != 0) {
    NoteCompanionFailure();
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    NoteCompanionRefusal(L"it is not a regular file");
    return false;
  }
  uid_t owner;
  gid_t group;
  if (info.st_uid == ::geteuid() ||
      (StoreOwner(store_path, &owner, &group) && info.st_uid == owner))
    return true;
  NoteCompanionRefusal(L"it belongs to another user than the store's owner or the caller");
  return false;
}

void NoteCompanionRefusal(const std::wstring& why) { companion_error = why; }

void NoteCompanionFailure() { companion_error = LastFileErrorText(); }

std::wstring LastCompanionErrorText() {
  return companion_error.empty() ? std::wstring(L"unknown error") : companion_error;
}

std::wstring OpenCompanionErrorText() {
  switch (errno) {
    case ELOOP: return L"a symbolic link is there, and it is not followed";
    case EINVAL: return L"it is not a regular file";
    case EPERM: return L"it belongs to another user than the store's owner or the caller";
    default: return LastFileErrorText();
  }
}

bool AppendToFile(const std::wstring& path, const std::wstring& store_path,
                  const std::string& bytes) {
  std::string narrow;
  if (!CompanionName(path, &narrow)) return false;
  // O_NONBLOCK: a pipe there is not waited for; it is refused below.
  const int fd =
      ::open(narrow.c_str(),
             O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
  if (fd < 0) {
    NoteOpenFailure(narrow);
    return false;
  }
  if (!AcceptCompanion(fd, store_path)) {
    ::close(fd);
    return false;
  }
  const bool written = WriteAll(fd, bytes);
  if (!written) NoteCompanionFailure();
  return (::close(fd) == 0 || errno == EINTR) && written;
}

bool RemoveCompanion(const std::wstring& path, const std::wstring& store_path) {
  std::string narrow;
  if (!CompanionName(path, &narrow)) return false;
  const int fd = ::open(narrow.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT;
  struct stat info, now;
  const bool accepted = ::fstat(fd, &info) == 0 && !S_ISLNK(info.st_mode) &&
                        AcceptCompanion(fd, store_path) && ::lstat(narrow.c_str(), &now) == 0 &&
                        now.st_ino == info.st_ino && now.st_dev == info.st_dev;
  ::close(fd);
  if (!accepted) return false;
  if (::unlink(narrow.c_str()) == 0 || errno == ENOENT) return true;
  NoteCompanionFailure();
  return false;
}

}  // namespace tarnexa::platform
