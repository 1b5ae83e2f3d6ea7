#include <windows.h>

#include <memory>
#include <string>
#include <utility>

#include "port/port.h"
#include "tarnexa/platform.h"

namespace tarnexa::platform {
namespace {

using mavrelon::port::CompanionLock;

class HeldLock final : public ExclusiveLock {
 public:
  explicit HeldLock(CompanionLock lock) : lock_(std::move(lock)) {}

 private:
  CompanionLock lock_;
};

}  // namespace

std::unique_ptr<ExclusiveLock> ExclusiveLock::Acquire(const std::wstring& lock_path,
                                                      const std::wstring& store_path,
                                                      std::wstring* error, unsigned wait_ms) {
  // Not the store itself held open while the lock is waited for: Wine
  // renames over no file that a handle holds, so the holder's write would fail.
  CompanionLock lock =
      CompanionLock::Acquire(lock_path.c_str(), CompanionPrincipal(store_path), wait_ms);
  if (lock.held()) return std::make_unique<HeldLock>(std::move(lock));
  const DWORD why = ::GetLastError();
  if (why == mavrelon::port::LockHeldErrorValue())
    *error = HeldElsewhereText(wait_ms);
  else if (why == ERROR_CANT_ACCESS_FILE)
    *error = L"it is a link or no regular file, and it is not followed";
  else
    *error = LastFileErrorText();
  return nullptr;
}

}  // namespace tarnexa::platform
