// The counted wide formatter is the C runtime's _vsnwprintf (msvcrt), whose
// "%s" takes a wide string in wide functions. mingw-w64 maps the standard
// names (vsnwprintf, vswprintf) to printf code of its own with C99 meanings
// (there "%s" is narrow) because libstdc++ turns __USE_MINGW_ANSI_STDIO on;
// the underscore name always stays the runtime's.
#include <wchar.h>

#include "port/port.h"

namespace mavrelon::port {

int FormatCounted(wchar_t* buffer, std::size_t limit, const wchar_t* format, std::va_list args) {
  if (format == nullptr) return -1;
  return ::_vsnwprintf(buffer, limit, format, args);
}

}  // namespace mavrelon::port
