// How a log line is made: "<UTC time> [<identity>] <message>", one line per
// message whatever the message holds.
#ifndef TARNEXA_LOG_LINE_H_
#define TARNEXA_LOG_LINE_H_

#include <chrono>
#include <cstdarg>
#include <cstddef>
#include <string>

namespace tarnexa {

// The longest message that a line carries whole, in wide characters.
constexpr std::size_t kMaxMessageLength = 1 << 16;

// The text that format makes from args ("%s" takes a wide string). A longer
// text than kMaxMessageLength is cut there and ends in a marker that says so
// (CutMarker). False when format is null or the formatter fails at every size.
bool FormatMessage(const wchar_t* format, std::va_list args, std::wstring* message);

// What follows the kept part of a message of length characters that was cut.
std::wstring CutMarker(std::size_t length);

// The message for a format that could not be formatted: the format itself,
// cut as a long message is, and a marker. So that a line is written anyway,
// and a reader counting lines of a kind does not miss one.
std::wstring UnformattedMessage(const wchar_t* format);

// ISO 8601 in UTC with milliseconds, e.g. "2024-05-01T12:34:56.789Z".
std::string FormatUtcTime(std::chrono::system_clock::time_point when);

// The whole line in UTF-8, its end included, the message escaped
// (port::EscapeControls) so that it is one line and drives no terminal.
std::string ComposeLogLine(std::chrono::system_clock::time_point when, const std::wstring& identity,
                           const std::wstring& message);

}  // namespace tarnexa

#endif  // TARNEXA_LOG_LINE_H_
