#include <cerrno>
#include <memory>
#include <string>
#include <utility>

#include "port/port.h"
#include "tarnexa/locations.h"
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

// The platform layer's refusals, in the words that the store's messages use.
std::wstring RefusalText(const std::wstring& lock_path, unsigned wait_ms) {
  if (errno == static_cast<int>(mavrelon::port::LockHeldErrorValue()))
    return HeldElsewhereText(wait_ms);
  if (errno == EACCES) {
    const std::wstring folder = ParentDirectory(lock_path);
    if (mavrelon::port::MeetsRefusedLink(folder.empty() ? L"." : folder.c_str()))
      return L"a symbolic link on the way belongs to another user, in a folder that others may "
             L"write; it is not followed";
    if (mavrelon::port::MeetsRefusedLink(lock_path.c_str()))
      return L"a symbolic link is there, and it is not followed";
  }
  return OpenCompanionErrorText();
}

}  // namespace

std::unique_ptr<ExclusiveLock> ExclusiveLock::Acquire(const std::wstring& lock_path,
                                                      const std::wstring& store_path,
                                                      std::wstring* error, unsigned wait_ms) {
  std::string narrow;
  if (!mavrelon::port::ExactNarrowPath(lock_path, &narrow)) {
    *error = L"the path has no exact form";
    return nullptr;
  }
  // The store's owner, whose lock file the rule for companions accepts; the
  // store itself is not kept open while the lock is waited for.
  CompanionLock lock =
      CompanionLock::Acquire(lock_path.c_str(), CompanionPrincipal(store_path), wait_ms);
  if (!lock.held()) {
    *error = RefusalText(lock_path, wait_ms);
    return nullptr;
  }
  return std::make_unique<HeldLock>(std::move(lock));
}

}  // namespace tarnexa::platform
