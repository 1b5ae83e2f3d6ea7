#include <cerrno>
#include <string>

#include "port/port.h"
#include "tarnexa/locations.h"
#include "tarnexa/platform.h"

namespace tarnexa::platform {

std::wstring LockRefusalText(const std::wstring& lock_path, unsigned wait_ms) {
  const int why = errno;
  std::string narrow;
  if (!mavrelon::port::ExactNarrowPath(lock_path, &narrow)) return L"the path has no exact form";
  if (why == static_cast<int>(mavrelon::port::LockHeldErrorValue()))
    return HeldElsewhereText(wait_ms);
  if (why == EACCES) {
    const std::wstring folder = ParentDirectory(lock_path);
    if (mavrelon::port::MeetsRefusedLink(folder.empty() ? L"." : folder.c_str()))
      return L"a symbolic link on the way belongs to another user, in a folder that others may "
             L"write; it is not followed";
    if (mavrelon::port::MeetsRefusedLink(lock_path.c_str()))
      return L"a symbolic link is there, and it is not followed";
  }
  errno = why;
  return OpenCompanionErrorText();
}

}  // namespace tarnexa::platform
