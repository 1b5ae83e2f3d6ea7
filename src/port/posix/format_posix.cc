// The counted wide formatter over vswprintf. Two things differ from the
// Win32 CRT: glibc reads "%s" as a narrow string (Win32 wide functions read it
// as wide), and vswprintf gives -1 for a text that exactly fills the buffer
// where _vsnwprintf writes it without a terminator.
#include <cwchar>
#include <string>

#include "port/port.h"

namespace mavrelon::port {
namespace {

bool IsFlagOrWidth(wchar_t c) {
  return c == L'-' || c == L'+' || c == L' ' || c == L'#' || c == L'0' || c == L'*' || c == L'.' ||
         c == L'\'' || (c >= L'1' && c <= L'9');
}
bool IsLength(wchar_t c) {
  return c == L'h' || c == L'l' || c == L'L' || c == L'q' || c == L'j' || c == L'z' || c == L't' ||
         c == L'I';
}

// Rewrites the Win32 meanings into glibc's: %s and %c take wide arguments
// (%ls, %lc), %S and %C narrow ones (%s, %c). Everything else passes.
std::wstring TranslateFormat(const wchar_t* format) {
  std::wstring out;
  out.reserve(std::wcslen(format) + 8);
  for (const wchar_t* p = format; *p != 0;) {
    if (*p != L'%') {
      out += *p++;
      continue;
    }
    out += *p++;
    while (*p != 0 && IsFlagOrWidth(*p)) out += *p++;
    bool has_length = false;
    while (*p != 0 && IsLength(*p)) has_length = true, out += *p++;
    if (*p == 0) break;
    const wchar_t conversion = *p++;
    if (!has_length && (conversion == L's' || conversion == L'c')) {
      out += L'l';
      out += conversion;
    } else if (!has_length && (conversion == L'S' || conversion == L'C')) {
      out += conversion == L'S' ? L's' : L'c';
    } else {
      out += conversion;
    }
  }
  return out;
}

}  // namespace

int FormatCounted(wchar_t* buffer, std::size_t limit, const wchar_t* format, std::va_list args) {
  if (format == nullptr) return -1;
  const std::wstring translated = TranslateFormat(format);
  std::va_list attempt;
  if (limit > 0) {
    va_copy(attempt, args);
    const int n = std::vswprintf(buffer, limit, translated.c_str(), attempt);
    va_end(attempt);
    if (n >= 0) return n;  // shorter than the limit, terminated
  }
  // Too long, or exactly as long as the limit: one unit more tells which.
  std::wstring exact(limit + 1, L'\0');
  va_copy(attempt, args);
  const int n = std::vswprintf(exact.data(), exact.size(), translated.c_str(), attempt);
  va_end(attempt);
  if (n < 0 || static_cast<std::size_t>(n) != limit) return -1;
  std::wmemcpy(buffer, exact.data(), limit);
  return n;
}

}  // namespace mavrelon::port
