// UTF-8 and wide strings, through the platform layer's converters; paths in
// their exact narrow form.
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

// Paths, for the file functions and from the environment: the platform
// layer's exact forms (port::ExactNarrowPath, port::ExactWidePath), which
// keep every byte of a POSIX name. False for a path holding a zero, which a
// zero-terminated name cannot carry, and for a wide path that is no name's
// wide form: a replaced or dropped character would name another file.
bool NarrowPath(const std::wstring& path, std::string* out);
bool WidePath(const std::string& path, std::wstring* out);

}  // namespace tarnexa

#endif  // TARNEXA_WIDE_TEXT_H_
