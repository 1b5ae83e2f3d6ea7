// The exact narrow form of paths. One implementation for both platforms: on
// POSIX the file functions take it; on Windows only the tool's text of the
// paths it was given, which is UTF-8 there, goes through it.
#include <string>
#include <utility>

#include "port/port.h"
#include "port/utf.h"

namespace mavrelon::port {
namespace {

// The lone surrogates that carry a byte that is not part of well-formed
// UTF-8: U+DC80..U+DCFF for the bytes 80..FF. A byte below 80 is always
// well-formed, so U+DC00..U+DC7F carry nothing.
constexpr char32_t kEscapeBase = 0xDC00;
constexpr char32_t kFirstEscape = 0xDC80, kLastEscape = 0xDCFF;

bool IsEscape(wchar_t unit) {
  const auto c = static_cast<char32_t>(unit);
  return c >= kFirstEscape && c <= kLastEscape;
}

void AppendWide(char32_t c, std::wstring* out) {
  wchar_t units[2];
  out->append(units, utf::EncodeWide(c, units));
}

}  // namespace

bool ExactWidePath(const char* path, std::wstring* out) {
  if (path == nullptr) return false;
  out->clear();
  for (const char* p = path; *p != 0;) {
    const char* start = p;
    char32_t c;
    if (utf::ReadUtf8(p, &c)) {
      AppendWide(c, out);
      continue;
    }
    // Each byte of the ill-formed part on its own, so that none is lost.
    for (; start != p; ++start) AppendWide(kEscapeBase + static_cast<unsigned char>(*start), out);
  }
  return true;
}

bool ExactNarrowPath(const wchar_t* path, std::string* out) {
  if (path == nullptr) return false;
  std::string narrow;
  char bytes[4];
  for (const wchar_t* p = path; *p != 0;) {
    // A surrogate of a pair is read with its partner first; one met here is
    // lone.
    if (IsEscape(*p)) {
      narrow += static_cast<char>(static_cast<char32_t>(*p++) - kEscapeBase);
      continue;
    }
    char32_t c;
    if (!utf::NextWide(p, &c)) return false;
    narrow.append(bytes, utf::EncodeUtf8(c, bytes));
  }
  // Escaped bytes that together read as well-formed UTF-8 name the file
  // whose wide form holds that character instead: a second spelling of one
  // name, which a check of the wide path would not see.
  std::wstring back;
  if (!ExactWidePath(narrow.c_str(), &back) || back != path) return false;
  *out = std::move(narrow);
  return true;
}

}  // namespace mavrelon::port
