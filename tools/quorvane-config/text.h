// UTF-8, the tool's own form of text, and the wide strings of the module and
// the host library.
#ifndef QUORVANE_CONFIG_TEXT_H_
#define QUORVANE_CONFIG_TEXT_H_

#include <string>

namespace quorvane_config {

// Ill-formed input is replaced (U+FFFD), never rejected; null gives "".
std::wstring ToWide(const std::string& text);
std::string ToUtf8(const wchar_t* text);

// Paths, which the tool holds as it was given them (bytes on POSIX, UTF-8 on
// Windows), and their wide form for the module and the host library: exact
// both ways (port::ExactWidePath, port::ExactNarrowPath), so that a name that
// is not UTF-8 reaches that file and no other. "" when a path has no exact
// form (a zero byte inside; a wide path that is no name's wide form), which
// names no file.
std::wstring WidePath(const std::string& path);
std::string NarrowPath(const wchar_t* path);

// Text from a file, an argument, the environment or the store made safe to
// print for a person: every character that could end a line or drive a
// terminal written as an escape, as the host's log writes them: \n, \r, \t,
// \xHH for the other C0 controls and DEL, \u00HH for the C1 controls, \u2028
// and \u2029; and \xHH for a byte from 0x80 to 0x9F that is part of no UTF-8
// character, which an 8-bit terminal reads as C1. Everything else, other
// bytes that are not UTF-8 and backslashes included, stays as it is, so an
// escaped text escapes to itself again.
std::string EscapeControls(const std::string& text);

// ASCII letters only: keys and names of the tool are ASCII.
std::string AsciiLower(std::string text);

}  // namespace quorvane_config

#endif  // QUORVANE_CONFIG_TEXT_H_
