#include <windows.h>

#include "tarnexa/platform.h"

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

std::unique_ptr<ExclusiveLock> ExclusiveLock::Acquire(const std::wstring& lock_path) {
  HANDLE file = ::CreateFileW(lock_path.c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  OVERLAPPED whole = {};
  if (!::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
    ::CloseHandle(file);
    return nullptr;
  }
  return std::make_unique<RangeLock>(file);
}

}  // namespace tarnexa::platform
