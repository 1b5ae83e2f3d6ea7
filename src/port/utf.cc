/*
 * Converts one code point at a time between wide strings, UTF-8 and char32_t, with no state kept
 * between calls. The readers advance the caller's pointer by at least one unit even when they
 * fail, so a loop over bad input still ends. The terminator reads as code point 0, and a caller
 * must stop there. The encoders return a length and write only to a non-null out, so the same call
 * can measure first and then fill.
 */
#include "port/utf.h"

namespace mavrelon::port {
namespace utf {

bool NextWide(const wchar_t*& text, char32_t* out) {
  const auto unit = static_cast<std::uint32_t>(text[0]);
  if constexpr (sizeof(wchar_t) == 2) {
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      // Readable, since text[0] is not zero; a terminator here fails the range test. D83D DE00
      // gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      const auto low = static_cast<std::uint32_t>(text[1]);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        *out = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        text += 2;
        return true;
      }
    }
  }
  ++text;
  // The unsigned cast puts a negative wchar_t above 0x10FFFF, so it fails here too.
  if ((unit >= 0xD800 && unit <= 0xDFFF) || unit > 0x10FFFF) {
    *out = kReplacement;
    return false;
  }
  *out = unit;
  return true;
}

bool ReadUtf8(const char*& text, char32_t* out) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  const unsigned char lead = p[0];
  *out = kReplacement;
  if (lead < 0x80) {
    ++text;
    *out = lead;
    return true;
  }
  int length = 0;
  char32_t c = 0;
  unsigned char low = 0x80, high = 0xBF;  // range of the second byte
  // C0 and C1 could only begin overlong forms, so they fall to the last branch with stray
  // continuation bytes.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, c = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, c = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    ++text;
    return false;
  }
  for (int i = 1; i < length; ++i) {
    const unsigned char b = p[i];
    const unsigned char lo = i == 1 ? low : 0x80, hi = i == 1 ? high : 0xBF;
    if (b < lo || b > hi) {  // the terminator ends here too
      // The offending byte stays for the next call: E2 82 41 fails at i = 2, and 41 is then read
      // as 'A'.
      text += i;
      return false;
    }
    c = (c << 6) | (b & 0x3F);
  }
  text += length;
  *out = c;
  return true;
}

char32_t NextUtf8(const char*& text) {
  char32_t c;
  ReadUtf8(text, &c);
  return c;
}

// The value is not checked: a surrogate comes out as three bytes that ReadUtf8 rejects.
std::size_t EncodeUtf8(char32_t c, char* out) {
  char buffer[4];
  std::size_t n;
  if (c < 0x80) {
    buffer[0] = static_cast<char>(c), n = 1;
  } else if (c < 0x800) {
    buffer[0] = static_cast<char>(0xC0 | (c >> 6));
    buffer[1] = static_cast<char>(0x80 | (c & 0x3F)), n = 2;
  } else if (c < 0x10000) {
    buffer[0] = static_cast<char>(0xE0 | (c >> 12));
    buffer[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    buffer[2] = static_cast<char>(0x80 | (c & 0x3F)), n = 3;
  } else {
    buffer[0] = static_cast<char>(0xF0 | (c >> 18));
    buffer[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    buffer[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    buffer[3] = static_cast<char>(0x80 | (c & 0x3F)), n = 4;
  }
  if (out != nullptr)
    for (std::size_t i = 0; i < n; ++i) out[i] = buffer[i];
  return n;
}

std::size_t EncodeWide(char32_t c, wchar_t* out) {
  if constexpr (sizeof(wchar_t) == 2) {
    if (c >= 0x10000) {
      if (out != nullptr) {
        // 0x1F600 leaves 0xF600, split into 0x3D and 0x200: D83D DE00.
        out[0] = static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
        out[1] = static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
      }
      return 2;
    }
  }
  if (out != nullptr) out[0] = static_cast<wchar_t>(c);
  return 1;
}

}  // namespace utf

}  // namespace mavrelon::port
