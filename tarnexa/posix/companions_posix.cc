#include "tarnexa/posix/companions_posix.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "port/port.h"
#include "tarnexa/platform.h"

namespace tarnexa::platform {
namespace {

// Success does not clear this, so it holds the last problem noted on the thread, however old.
thread_local std::wstring companion_error;

constexpr wchar_t kRefusedLink[] =
    L"a symbolic link on the way belongs to another user, in a folder that others may write; it "
    L"is not followed";

}  // namespace

bool CompanionName(const std::wstring& path, std::string* name) {
  std::string narrow;
  if (!mavrelon::port::ExactNarrowPath(path, &narrow)) return false;
  const std::size_t slash = narrow.find_last_of('/');
  const std::string base = slash == std::string::npos ? narrow : narrow.substr(slash + 1);
  std::wstring folder;
  if (!mavrelon::port::ExactWidePath(
          slash == std::string::npos ? "." : (slash == 0 ? "/" : narrow.substr(0, slash)), &folder))
    return false;
  std::wstring resolved;
  std::string narrow_folder;
  if (base.empty() || base == "." || base == ".." ||
      !mavrelon::port::ResolvedPath(folder.c_str(), &resolved) ||
      !mavrelon::port::ExactNarrowPath(resolved, &narrow_folder)) {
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
  if (!mavrelon::port::ExactNarrowPath(store_path, &narrow) || ::stat(narrow.c_str(), &info) != 0)
    return false;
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
  // The store's owner is looked up only when the file is not the caller's. With no store yet, or
  // an empty store_path, only the caller's own file passes.
  if (info.st_uid == ::geteuid() ||
      (StoreOwner(store_path, &owner, &group) && info.st_uid == owner))
    return true;
  NoteCompanionRefusal(L"it belongs to another user than the store's owner or the caller");
  return false;
}

void NoteCompanionRefusal(const std::wstring& why) { companion_error = why; }

// Reads errno, so it must run before any other call that may change it, close included.
void NoteCompanionFailure() { companion_error = LastFileErrorText(); }

std::wstring LastCompanionErrorText() {
  return companion_error.empty() ? std::wstring(L"unknown error") : companion_error;
}

std::wstring OpenCompanionErrorText() {
  // The reason is still in errno here; nothing that changes errno may come between the refusal and
  // this call.
  switch (errno) {
    case ELOOP: return L"a symbolic link is there, and it is not followed";
    case EINVAL: return L"it is not a regular file";
    case EPERM: return L"it belongs to another user than the store's owner or the caller";
    default: return LastFileErrorText();
  }
}

mavrelon::port::OpenedFile CompanionPrincipal(const std::wstring& store_path) {
  mavrelon::port::OpenedFile store(store_path.c_str());
  if (std::FILE* stream = store.ReleaseStream()) std::fclose(stream);  // nothing of it is read
  return store;
}

}  // namespace tarnexa::platform
