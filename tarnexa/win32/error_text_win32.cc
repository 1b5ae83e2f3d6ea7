/*
 * Turns the thread's last error into text without its final stop and line end, or into "error" and
 * its number when the system has no message.
 */
#include <windows.h>

#include "tarnexa/platform.h"
#include "tarnexa/win32/not_a_file.h"

namespace tarnexa::platform {

std::wstring LastFileErrorText() {
  // Taken first, since the calls below may replace it.
  const DWORD error = ::GetLastError();
  if (error == kNotAFileOnDisk) return L"not a file on a disk: a device, a pipe or a console";
  wchar_t* text = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message = length > 0 ? std::wstring(text, length) : std::wstring();
  // FORMAT_MESSAGE_ALLOCATE_BUFFER had the system allocate the text, so it is released here.
  if (text != nullptr) ::LocalFree(text);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                              message.back() == L' ' || message.back() == L'.'))
    message.pop_back();
  return message.empty() ? L"error " + std::to_wstring(error) : message;
}

}  // namespace tarnexa::platform
