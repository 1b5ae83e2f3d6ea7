#include "help_format.h"

#include <algorithm>
#include <sstream>

namespace quorvane_config {

namespace {

constexpr int kDefaultColumns = 80;
// Narrower than this, an entry's text would have no room beside its name.
constexpr int kFewestColumns = 50;
// CLI11 starts an option's or a command's text in this column (from 0).
constexpr int kEntryColumn = 30;

// Columns of UTF-8 text: one for each character, not each byte.
int Width(const std::string& text) {
  int width = 0;
  for (unsigned char c : text) width += (c & 0xC0) != 0x80;
  return width;
}

// The byte offset at which text reaches width columns, or text.size().
std::string::size_type ByteAt(const std::string& text, int width) {
  std::string::size_type at = 0;
  for (int seen = 0; at < text.size(); ++at) {
    if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80 && seen++ == width) break;
  }
  return at;
}

void WrapLine(const std::string& line, int columns, int entry_column, std::string* out) {
  // The usage line is one line for whoever reads it back.
  if (Width(line) <= columns || line.rfind("Usage: ", 0) == 0) {
    *out += line + "\n";
    return;
  }
  int indent = 0;
  while (indent < static_cast<int>(line.size()) && line[indent] == ' ') ++indent;
  // An entry: a name from column 2, its text from entry_column.
  if (indent == 2 && static_cast<int>(line.size()) > entry_column &&
      line[entry_column - 1] == ' ' && line[entry_column] != ' ')
    indent = entry_column;
  const std::string margin(indent, ' ');
  std::string rest = line;
  bool first = true;
  while (Width(rest) > columns) {
    const std::string::size_type limit = ByteAt(rest, columns);
    std::string::size_type cut = rest.rfind(' ', limit);
    if (cut == std::string::npos || cut <= static_cast<std::string::size_type>(indent))
      cut = rest.find(' ', limit);  // a word longer than the line stays whole
    if (cut == std::string::npos) break;
    out->append(rest, 0, cut);
    *out += '\n';
    std::string::size_type next = rest.find_first_not_of(' ', cut);
    std::string following = margin;
    if (next != std::string::npos) following.append(rest, next, std::string::npos);
    rest = std::move(following);
    first = false;
  }
  if (first || Width(rest) > indent) *out += rest + "\n";
}

}  // namespace

HelpFormatter::HelpFormatter(int columns)
    : columns_(columns <= 0 ? kDefaultColumns : std::max(columns, kFewestColumns)) {
  column_width(kEntryColumn);
}

std::string HelpFormatter::make_help(const CLI::App* app, std::string name,
                                     CLI::AppFormatMode mode) const {
  return WrapLines(CLI::Formatter::make_help(app, std::move(name), mode), columns_, kEntryColumn);
}

std::string HelpFormatter::make_subcommand(const CLI::App* sub) const {
  std::ostringstream out;
  CLI::detail::format_help(out, sub->get_display_name(true), FirstSentence(sub->get_description()),
                           get_column_width());
  return out.str();
}

std::string FirstSentence(const std::string& description) {
  int depth = 0;
  for (std::string::size_type i = 0; i + 1 < description.size(); ++i) {
    const char c = description[i];
    if (c == '(') ++depth;
    if (c == ')' && depth > 0) --depth;
    if (depth > 0 || description[i + 1] != ' ') continue;
    if (c == '.') return description.substr(0, i + 1);
    if (c == ':') return description.substr(0, i);
  }
  return description;
}

std::string WrapLines(const std::string& text, int columns, int entry_column) {
  std::string out;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) WrapLine(line, columns, entry_column, &out);
  if (!text.empty() && text.back() != '\n' && !out.empty()) out.pop_back();
  return out;
}

}  // namespace quorvane_config
