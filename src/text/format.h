// printf-style formatting into wide strings. In every format "%s" takes a
// wide string and "%u" an unsigned 32-bit integer. A null format gives the
// empty string at once, from either formatter.
#ifndef MAVRELON_TEXT_FORMAT_H_
#define MAVRELON_TEXT_FORMAT_H_

#include <cstdarg>
#include <string>

namespace mavrelon {

// Texts of up to 84 characters need no heap buffer. A text that would need
// more than kFormatCeiling characters gives the empty string.
constexpr std::size_t kFormatLocalSize = 85;
constexpr std::size_t kFormatCeiling = 0x2000000;
std::wstring FormatWide(const wchar_t* format, std::va_list args);

std::wstring FormatWideInto(const wchar_t* format, ...);
std::wstring FormatWideIntoV(const wchar_t* format, std::va_list args);

}  // namespace mavrelon

#endif  // MAVRELON_TEXT_FORMAT_H_
