// The one escaping of text for a person: the tool's messages and findings,
// and the host library's log lines.
#include <string>

#include "port/port.h"

namespace mavrelon::port {

namespace {

// Length of the well-formed UTF-8 sequence that begins at text[i] (Unicode's
// table of well-formed byte sequences), 0 when none does.
std::string::size_type WellFormedLength(const std::string& text, std::string::size_type i) {
  auto at = [&](std::string::size_type k) -> unsigned {
    return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0x100;
  };
  auto in = [](unsigned byte, unsigned low, unsigned high) { return byte >= low && byte <= high; };
  const unsigned lead = at(0);
  if (lead < 0x80) return 1;
  if (in(lead, 0xC2, 0xDF)) return in(at(1), 0x80, 0xBF) ? 2 : 0;
  const unsigned low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
  const unsigned high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
  if (in(lead, 0xE0, 0xEF)) return in(at(1), low, high) && in(at(2), 0x80, 0xBF) ? 3 : 0;
  if (in(lead, 0xF0, 0xF4))
    return in(at(1), low, high) && in(at(2), 0x80, 0xBF) && in(at(3), 0x80, 0xBF) ? 4 : 0;
  return 0;
}

}  // namespace

std::string EscapeControls(const std::string& text) {
  static const char kDigits[] = "0123456789abcdef";
  auto hex = [&](std::string* out, const char* prefix, unsigned value) {
    *out += prefix;
    *out += kDigits[value >> 4 & 0xF];
    *out += kDigits[value & 0xF];
  };
  std::string out;
  out.reserve(text.size());
  for (std::string::size_type i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const std::string::size_type length = WellFormedLength(text, i);
    const auto next = length > 1 ? static_cast<unsigned char>(text[i + 1]) : 0;
    const auto third = length > 2 ? static_cast<unsigned char>(text[i + 2]) : 0;
    if (byte == '\n') {
      out += "\\n";
    } else if (byte == '\r') {
      out += "\\r";
    } else if (byte == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte == 0x7F || (length == 0 && byte >= 0x80 && byte <= 0x9F)) {
      // A byte of no character counts too: an 8-bit terminal takes
      // 0x80..0x9F as C1.
      hex(&out, "\\x", byte);
    } else if (length == 2 && byte == 0xC2 && next <= 0x9F) {  // U+0080..U+009F
      hex(&out, "\\u00", next);
    } else if (length == 3 && byte == 0xE2 && next == 0x80 && (third == 0xA8 || third == 0xA9)) {
      out += third == 0xA8 ? "\\u2028" : "\\u2029";
    } else {
      out.append(text, i, length == 0 ? 1 : length);
    }
    i += length == 0 ? 1 : length;
  }
  return out;
}

}  // namespace mavrelon::port
