// Code-page conversions with the contract of WideCharToMultiByte and
// MultiByteToWideChar (flags 0, source length -1). POSIX has no ANSI code
// page: every code page converts as UTF-8. Paths do not take this way to the
// file functions: ExactNarrowPath (narrow_path.cc) keeps every byte.
#include "port/port.h"
#include "port/utf.h"

namespace mavrelon::port {

namespace {

// Both directions: one pass counts, the next writes. Counts include the
// terminator; a count past INT_MAX is refused as Win32 refuses it.
constexpr std::size_t kMaxCount = 0x7FFFFFFF;

template <typename Source, typename Unit, typename Next, typename Encode>
int Convert(const Source* text, Unit* out, int out_size, Next next, Encode encode) {
  if (text == nullptr || out_size < 0) return 0;
  std::size_t needed = 0;
  for (const Source* p = text; *p != 0;) {
    needed += encode(next(p), nullptr);
    if (needed >= kMaxCount) return 0;
  }
  ++needed;
  if (out_size == 0) return static_cast<int>(needed);
  if (needed > static_cast<std::size_t>(out_size)) return 0;
  Unit* o = out;
  for (const Source* p = text; *p != 0;) o += encode(next(p), o);
  *o = 0;
  return static_cast<int>(needed);
}

char32_t NextWideOrReplacement(const wchar_t*& p) {
  char32_t c;
  utf::NextWide(p, &c);
  return c;
}

}  // namespace

int WideToMultiByte(unsigned /*code_page*/, const wchar_t* text, char* out, int out_size) {
  return Convert(text, out, out_size, NextWideOrReplacement, utf::EncodeUtf8);
}

int MultiByteToWide(unsigned /*code_page*/, const char* text, wchar_t* out, int out_size) {
  return Convert(text, out, out_size, utf::NextUtf8, utf::EncodeWide);
}

}  // namespace mavrelon::port
