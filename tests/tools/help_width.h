// Reading a help text back: how wide its lines are and what it says.
#ifndef MAVRELON_TESTS_TOOLS_HELP_WIDTH_H_
#define MAVRELON_TESTS_TOOLS_HELP_WIDTH_H_

#include <algorithm>
#include <cstddef>
#include <sstream>
#include <string>

namespace tools_test {

// The widest line in characters (UTF-8), but the usage line, which is never
// broken.
inline std::size_t WidestLine(const std::string& text) {
  std::size_t widest = 0;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("Usage: ", 0) == 0) continue;
    std::size_t width = 0;
    for (unsigned char c : line) width += (c & 0xC0) != 0x80;
    widest = std::max(widest, width);
  }
  return widest;
}

// The text with every run of blanks and line ends made one blank.
inline std::string Joined(const std::string& text) {
  std::string out;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\n' || c == '\r';
    if (!blank) {
      out += c;
    } else if (!out.empty() && out.back() != ' ') {
      out += ' ';
    }
  }
  return out;
}

}  // namespace tools_test

#endif  // MAVRELON_TESTS_TOOLS_HELP_WIDTH_H_
