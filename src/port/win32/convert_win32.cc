// Code-page conversions: the operating system's own, with flags 0, so that
// nothing is rejected and what a code page lacks is replaced as Windows does
// it (U+FFFD for UTF-8; a best-fit or the default character for ANSI).
#include <windows.h>

#include "port/port.h"

namespace mavrelon::port {

static_assert(sizeof(wchar_t) == sizeof(WCHAR), "wide strings are UTF-16 on Windows");

int WideToMultiByte(unsigned code_page, const wchar_t* text, char* out, int out_size) {
  // The converter would reject a null source too, but would also change the
  // thread's last-error value, which the import reports to the host.
  if (text == nullptr) return 0;
  return ::WideCharToMultiByte(code_page, 0, text, -1, out, out_size, nullptr, nullptr);
}

int MultiByteToWide(unsigned code_page, const char* text, wchar_t* out, int out_size) {
  if (text == nullptr) return 0;
  return ::MultiByteToWideChar(code_page, 0, text, -1, out, out_size);
}

}  // namespace mavrelon::port
