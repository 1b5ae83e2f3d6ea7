#include "text/find.h"

#include <cstdarg>
#include <cwctype>
#include <string>

#include "text/format.h"

namespace mavrelon {
namespace {

// Lower-casing maps one wide character to one, so comparing the lower-cased
// characters in place finds what a search of lower-cased copies finds, at the
// same offset, without making the copies.
wchar_t Lower(wchar_t c) {
  if (c >= L'A' && c <= L'Z') return static_cast<wchar_t>(c - L'A' + L'a');
  if (static_cast<std::make_unsigned_t<wchar_t>>(c) < 0x80) return c;
  return static_cast<wchar_t>(std::towlower(static_cast<std::wint_t>(c)));
}

}  // namespace

const wchar_t* FindNoCase(const wchar_t* text, const wchar_t* pattern) {
  if (text == nullptr) return nullptr;
  if (pattern == nullptr || *pattern == 0) return text;
  const wchar_t first = Lower(*pattern);
  for (const wchar_t* start = text; *start != 0; ++start) {
    if (Lower(*start) != first) continue;
    const wchar_t* t = start + 1;
    const wchar_t* p = pattern + 1;
    while (*p != 0 && *t != 0 && Lower(*t) == Lower(*p)) ++t, ++p;
    if (*p == 0) return start;
    if (*t == 0) return nullptr;  // the rest of the text is shorter than the pattern
  }
  return nullptr;
}

bool EqualsNoCase(const wchar_t* a, const wchar_t* b) {
  if (a == nullptr || b == nullptr) return false;
  while (*a != 0 && Lower(*a) == Lower(*b)) ++a, ++b;
  return *a == 0 && *b == 0;
}

const wchar_t* PathContains(const wchar_t* text, const wchar_t* format, ...) {
  std::va_list args;
  va_start(args, format);
  const std::wstring pattern = FormatWide(format, args);
  va_end(args);
  return FindNoCase(text, pattern.c_str());
}

}  // namespace mavrelon
