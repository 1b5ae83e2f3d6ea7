#include <windows.h>

#include "port/port.h"
#include "tarnexa/platform.h"
#include "tarnexa/win32/companions_win32.h"

namespace tarnexa::platform {
namespace {

// LockFileEx locks belong to the handle, so two holders in one process
// exclude each other as two processes do.
class RangeLock final : public ExclusiveLock {
 public:
  explicit RangeLock(HANDLE file) : file_(file) {}
  ~RangeLock() override {
    OVERLAPPED whole = {};
    ::UnlockFileEx(file_, 0, MAXDWORD, MAXDWORD, &whole);
    ::CloseHandle(file_);
  }

 private:
  HANDLE file_;
};

}  // namespace

std::unique_ptr<ExclusiveLock> ExclusiveLock::Acquire(const std::wstring& lock_path,
                                                      const std::wstring& /*store_path*/,
                                                      std::wstring* error, unsigned wait_ms) {
  // Read access is enough for LockFileEx; a reparse point is refused. The
  // lock file is only ever created empty and locked, never written: there
  // is nothing for the platform layer's replacement to put in place.
  HANDLE file = ::CreateFileW(
      lock_path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *error = LastFileErrorText();
    return nullptr;
  }
  if (!AcceptCompanion(file)) {
    *error = LastCompanionErrorText();
    ::CloseHandle(file);
    return nullptr;
  }
  // Anyone who may read the lock file may lock it: never waited for without
  // a bound.
  const mavrelon::port::LockDeadline deadline(wait_ms);
  for (;;) {
    OVERLAPPED whole = {};
    if (::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                     MAXDWORD, &whole))
      return std::make_unique<RangeLock>(file);
    const bool held = ::GetLastError() == ERROR_LOCK_VIOLATION;
    if (held && deadline.Pause()) continue;
    *error = held ? HeldElsewhereText(wait_ms) : LastFileErrorText();
    ::CloseHandle(file);
    return nullptr;
  }
}

}  // namespace tarnexa::platform
