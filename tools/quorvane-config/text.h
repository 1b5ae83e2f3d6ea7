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

// Stored text made safe to print for a person: every character that could end
// a line or drive a terminal written as an escape, as the host's log writes
// them: \n, \r, \t, \xHH for the other C0 controls and DEL, \u00HH for the
// C1 controls, \u2028 and \u2029. Everything else, backslashes included,
// stays as it is.
std::string EscapeControls(const std::string& text);

// ASCII letters only: keys and names of the tool are ASCII.
std::string AsciiLower(std::string text);

}  // namespace quorvane_config

#endif  // QUORVANE_CONFIG_TEXT_H_
