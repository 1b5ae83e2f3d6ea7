// UTF-8, the tool's own form of text, and the wide strings of the module and
// the host library.
#ifndef QUORVANE_CONFIG_TEXT_H_
#define QUORVANE_CONFIG_TEXT_H_

#include <string>

namespace quorvane_config {

// Ill-formed input is replaced (U+FFFD), never rejected; null gives "".
std::wstring ToWide(const std::string& text);
std::string ToUtf8(const wchar_t* text);

// ASCII letters only: keys and names of the tool are ASCII.
std::string AsciiLower(std::string text);

}  // namespace quorvane_config

#endif  // QUORVANE_CONFIG_TEXT_H_
