/*
 * Turns settings values into display text and typed text back into values. kProtocolNames serves
 * both directions for the protocol bits, and kSettingsFields ties a key to the function that
 * renders it, so a caller can walk the table and compare two records field by field. The parsers
 * report a bad value through an empty optional. Lists are cut and trimmed by SplitCommas, and one
 * bad part refuses the whole list.
 */
#include "settings_text.h"

#include <climits>

#include "text.h"

namespace quorvane_config {

const ProtocolName kProtocolNames[4] = {{"http", 1}, {"cifs", 2}, {"mapi", 4}, {"ftp", 8}};

namespace {

// Blanks are spaces and tabs only; a newline at either end stays, so the parsers refuse such a
// value.
std::string Trim(const std::string& text) {
  std::string::size_type first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  std::string::size_type last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

std::vector<std::string> SplitCommas(const std::string& text) {
  std::vector<std::string> parts;
  std::string::size_type start = 0;
  for (;;) {
    std::string::size_type comma = text.find(',', start);
    // At the last part comma is npos, and npos - start is still a huge count, which substr cuts at
    // the end of the text. Empty parts are kept: "a,,b" gives "a", "", "b", and "" gives one empty
    // part.
    parts.push_back(Trim(text.substr(start, comma - start)));
    if (comma == std::string::npos) return parts;
    start = comma + 1;
  }
}

std::string Join(const std::vector<std::string>& parts) {
  std::string joined;
  for (const std::string& part : parts) {
    if (!joined.empty()) joined += ", ";
    joined += part;
  }
  return joined;
}

}  // namespace

std::vector<std::string> ProtocolList(std::uint32_t protocols) {
  std::vector<std::string> names;
  for (const ProtocolName& protocol : kProtocolNames) {
    if (protocols & protocol.bit) names.emplace_back(protocol.name);
  }
  return names;
}

std::string EnabledText(std::uint32_t enabled) {
  if (enabled == 1) return "on (1)";
  if (enabled == 0) return "off (0)";
  // The module exports anything but 1 as off.
  return "off (" + std::to_string(enabled) + ")";
}

std::string ProtocolsText(std::uint32_t protocols) {
  std::vector<std::string> names = ProtocolList(protocols);
  // Bits without a name are shown as one decimal sum: 21 is 1 + 4 + 16 and prints as "http, mapi,
  // other bits 16 (21)".
  if (std::uint32_t other = protocols & ~kAllProtocols)
    names.push_back("other bits " + std::to_string(other));
  std::string listed = names.empty() ? "none" : Join(names);
  return listed + " (" + std::to_string(protocols) + ")";
}

std::string DatabasePathText(const std::optional<std::string>& path) {
  if (!path) return "(none)";
  if (path->empty()) return "\"\"";
  return EscapeControls(*path);
}

std::string ComponentsText(const std::vector<int>& components) {
  if (components.empty()) return "(none)";
  std::vector<std::string> numbers;
  numbers.reserve(components.size());
  for (int component : components) numbers.push_back(std::to_string(component));
  return Join(numbers);
}

// The lambdas capture nothing, which lets them convert to the plain function pointer in
// SettingsField.
const SettingsField kSettingsFields[4] = {
    {"enabled", [](const Settings& s) { return EnabledText(s.enabled); }},
    {"protocols", [](const Settings& s) { return ProtocolsText(s.protocols); }},
    {"max_disk_cache_size_mb",
     [](const Settings& s) { return std::to_string(s.max_disk_cache_size_mb); }},
    {"database_path", [](const Settings& s) { return DatabasePathText(s.database_path); }},
};

std::optional<std::uint32_t> ParseEnabled(const std::string& value) {
  std::string word = AsciiLower(Trim(value));
  if (word == "1" || word == "true" || word == "on" || word == "yes") return 1;
  if (word == "0" || word == "false" || word == "off" || word == "no") return 0;
  return std::nullopt;
}

std::optional<std::uint64_t> ParseUnsigned(const std::string& value, std::uint64_t max) {
  std::string digits = Trim(value);
  if (digits.empty()) return std::nullopt;
  // With max 15, "16" runs through 1 to 16 and is refused, while "007" gives 7.
  std::uint64_t number = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + static_cast<std::uint64_t>(c - '0');
    if (number > max) return std::nullopt;  // also stops any overflow
  }
  return number;
}

std::optional<std::uint32_t> ParseProtocols(const std::string& value) {
  std::string text = AsciiLower(Trim(value));
  if (text == "none") return 0;
  if (text == "all") return kAllProtocols;
  // A number above 15 fails here and falls through to the names, where it matches none and is
  // refused.
  if (std::optional<std::uint64_t> number = ParseUnsigned(text, kAllProtocols))
    return static_cast<std::uint32_t>(*number);
  std::uint32_t protocols = 0;
  for (const std::string& name : SplitCommas(text)) {
    bool known = false;
    for (const ProtocolName& protocol : kProtocolNames) {
      if (name == protocol.name) {
        protocols |= protocol.bit;
        known = true;
      }
    }
    // An empty part is no name either, so "http,,ftp" and blank text are refused. "http, ftp"
    // gives 1 | 8 = 9, and a repeated name changes nothing.
    if (!known) return std::nullopt;
  }
  return protocols;
}

std::optional<std::vector<int>> ParseComponents(const std::string& value) {
  std::vector<int> components;
  // Blank text has to be caught here, because SplitCommas would give one empty part and
  // ParseUnsigned refuses that.
  if (Trim(value).empty()) return components;
  for (const std::string& part : SplitCommas(value)) {
    // The INT_MAX limit keeps the cast to int below in range. Order and duplicates stay as typed.
    std::optional<std::uint64_t> number = ParseUnsigned(part, INT_MAX);
    if (!number) return std::nullopt;
    components.push_back(static_cast<int>(*number));
  }
  return components;
}

}  // namespace quorvane_config
