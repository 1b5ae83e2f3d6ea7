#include <windows.h>

#include <string>

#include "port/port.h"
#include "tarnexa/platform.h"

namespace tarnexa::platform {

std::wstring LockRefusalText(const std::wstring& /*lock_path*/, unsigned wait_ms) {
  const DWORD why = ::GetLastError();
  if (why == mavrelon::port::LockHeldErrorValue()) return HeldElsewhereText(wait_ms);
  if (why == ERROR_CANT_ACCESS_FILE)
    return L"it is a link or no regular file, and it is not followed";
  return LastFileErrorText();
}

}  // namespace tarnexa::platform
