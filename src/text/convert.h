// Conversions between wide strings and UTF-8.
//
// Each result is a new zero-terminated buffer, zero-filled, of exactly the
// size that the platform converter counts for the whole source (terminator
// included). A source that the converter rejects, null among them, gives an
// empty string. The result is never null: when memory runs out, the
// conversion throws std::bad_alloc, as everything else in the module does.
#ifndef MAVRELON_TEXT_CONVERT_H_
#define MAVRELON_TEXT_CONVERT_H_

#include <memory>

namespace mavrelon {

using Utf8Text = std::unique_ptr<char[]>;
using WideText = std::unique_ptr<wchar_t[]>;

Utf8Text WideToUtf8(const wchar_t* text);
WideText Utf8ToWide(const char* text);

}  // namespace mavrelon

#endif  // MAVRELON_TEXT_CONVERT_H_
