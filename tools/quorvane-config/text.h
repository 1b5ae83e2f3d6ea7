// UTF-8, the tool's own form of text, and the wide strings of the module and
// the host library.
#ifndef QUORVANE_CONFIG_TEXT_H_
#define QUORVANE_CONFIG_TEXT_H_

#include <string>

#include "port/port.h"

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
// print for a person: the platform layer's escaping, the same as the host's
// log lines (port/port.h).
using mavrelon::port::EscapeControls;

// ASCII letters only: keys and names of the tool are ASCII.
std::string AsciiLower(std::string text);

}  // namespace quorvane_config

#endif  // QUORVANE_CONFIG_TEXT_H_
