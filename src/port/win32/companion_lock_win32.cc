// The companion lock on Windows: LockFileEx locks belong to the handle, so two
// holders in one process exclude each other as two processes do. Read access
// is enough for them.
#include <windows.h>

#include <cstdio>
#include <utility>

#include "port/fault_seam.h"
#include "port/port.h"
#include "port/win32/opened_file.h"
#include "port/win32/seamed_calls.h"

namespace mavrelon::port {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Each new attempt means that another writer made the file, or took it
// away, between one open and the next.
constexpr int kOpenAttempts = 8;

HANDLE OpenLockHandle(const wchar_t* path, DWORD disposition) {
  return seamed::CreateFileW(path, GENERIC_READ, kShareAll, nullptr, disposition,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// Whether file, opened at path as itself, is the companion that the port's
// check finds there: a file on a disk, no reparse point, found under path's
// own final name (under Wine a Unix symbolic link shows no reparse point,
// and a handle opened through it reaches the file at its end), and the very
// file that the handle has open.
bool IsTheCompanion(HANDLE file, const wchar_t* path, const OpenedFile& principal) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!IsPlainDiskFile(file, &info)) return false;
  OpenedFile found = OpenCompanion(path, principal);
  if (std::FILE* stream = found.ReleaseStream()) std::fclose(stream);
  if (found.state() == PathState::kUnreachable) return false;
  if (found.state() != PathState::kFile ||
      !(found.impl()->id ==
        FileId{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow})) {
    ::SetLastError(ERROR_CANT_ACCESS_FILE);
    return false;
  }
  return true;
}

// A missing lock file is made with CREATE_NEW, not OPEN_ALWAYS, which under
// Wine would make a file at the end of a Unix symbolic link that leads
// nowhere.
HANDLE OpenLockFile(const wchar_t* path, const OpenedFile& principal) {
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    HANDLE file = OpenLockHandle(path, OPEN_EXISTING);
    if (file == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_FILE_NOT_FOUND)
      file = OpenLockHandle(path, CREATE_NEW);
    if (file == INVALID_HANDLE_VALUE) {
      if (::GetLastError() == ERROR_FILE_EXISTS) continue;
      return file;
    }
    bool accepted = false;
    try {
      accepted = IsTheCompanion(file, path, principal);
    } catch (...) {  // the names compared take memory
      ::SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    }
    if (accepted) return file;
    const DWORD why = ::GetLastError();
    ::CloseHandle(file);
    ::SetLastError(why);
    return INVALID_HANDLE_VALUE;
  }
  // Each attempt found nothing to open and something at the name that
  // cannot be made: under Wine, a Unix symbolic link that leads nowhere.
  ::SetLastError(ERROR_CANT_ACCESS_FILE);
  return INVALID_HANDLE_VALUE;
}

}  // namespace

// Anyone who may read the lock file may lock it: never waited for without a
// bound.
CompanionLock CompanionLock::Acquire(const wchar_t* path, const OpenedFile& principal,
                                     unsigned wait_ms) {
  const LockDeadline deadline(wait_ms);
  HANDLE file = OpenLockFile(path, principal);
  if (file == INVALID_HANDLE_VALUE) return CompanionLock();
  for (;;) {
    OVERLAPPED whole = {};
    if (fault_seam::Through(BOOL{FALSE}, [&] {
          return ::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                              MAXDWORD, MAXDWORD, &whole);
        }))
      return CompanionLock(reinterpret_cast<std::intptr_t>(file));
    const DWORD why = ::GetLastError();
    if (why == ERROR_LOCK_VIOLATION && deadline.Pause()) continue;
    ::CloseHandle(file);
    ::SetLastError(why);
    return CompanionLock();
  }
}

void CompanionLock::Release() noexcept {
  if (handle_ == -1) return;
  HANDLE file = reinterpret_cast<HANDLE>(std::exchange(handle_, -1));
  OVERLAPPED whole = {};
  ::UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &whole);
  ::CloseHandle(file);
}

}  // namespace mavrelon::port
