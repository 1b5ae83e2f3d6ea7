// UTF-8 and wide strings, through the platform layer's converters.
#ifndef TARNEXA_WIDE_TEXT_H_
#define TARNEXA_WIDE_TEXT_H_

#include <string>

namespace tarnexa {

// The UTF-8 form of text up to its first zero; ill-formed units (an unpaired
// surrogate, a value above U+10FFFF) become U+FFFD. Empty when the converter
// fails.
std::string ToUtf8(const std::wstring& text);

// The wide form of text, ill-formed sequences replaced by U+FFFD. False when
// text holds a zero byte, which a zero-terminated string cannot carry, or the
// converter fails.
bool FromUtf8(const std::string& text, std::wstring* out);

// Conversions that refuse to replace anything: true only when the result
// converts back to exactly the input. Used for names handed to the operating
// system, where a replaced character would name another file.
bool ToUtf8Exactly(const std::wstring& text, std::string* out);
bool FromUtf8Exactly(const std::string& text, std::wstring* out);

}  // namespace tarnexa

#endif  // TARNEXA_WIDE_TEXT_H_
