// UTF-8 and wide-string code points: the POSIX conversions and the exact
// form of paths, on both platforms, are built on these.
#ifndef MAVRELON_PORT_UTF_H_
#define MAVRELON_PORT_UTF_H_

#include <cstddef>
#include <cstdint>

namespace mavrelon::port::utf {

constexpr char32_t kReplacement = 0xFFFD;

// Reads one code point from a zero-terminated wide string at *text and moves
// past it. wchar_t holds UTF-16 code units where it is 16 bits wide and code
// points otherwise. Gives false (and kReplacement in *out) for an unpaired
// surrogate or a value that is no code point; never moves past the terminator.
bool NextWide(const wchar_t*& text, char32_t* out);

// Reads one code point from zero-terminated UTF-8 at *text and moves past it.
// An ill-formed sequence gives false (and kReplacement in *out) and moves past
// its maximal subpart, as Unicode recommends (and Windows does): the longest
// start of a well-formed sequence, or the first byte alone when it begins
// none. Never moves past the terminator.
bool ReadUtf8(const char*& text, char32_t* out);

// ReadUtf8 for a caller that only needs the code point.
char32_t NextUtf8(const char*& text);

// Bytes of c in UTF-8 (1 to 4), written to out when out is not null.
std::size_t EncodeUtf8(char32_t c, char* out);

// Wide units of c (1, or 2 for a surrogate pair where wchar_t is 16 bits).
std::size_t EncodeWide(char32_t c, wchar_t* out);

}  // namespace mavrelon::port::utf

#endif  // MAVRELON_PORT_UTF_H_
