/*
 * Converts between the tool's narrow strings and wide strings, and prepares text for printing and
 * comparing. Text conversions call the port layer twice, once for the size and once to fill a
 * buffer, while paths use its exact conversions. A failed conversion gives an empty string.
 */
#include "text.h"

#include <vector>

#include "port/port.h"

namespace quorvane_config {

namespace port = mavrelon::port;

std::wstring ToWide(const std::string& text) {
  int size = port::MultiByteToWide(port::kCodePageUtf8, text.c_str(), nullptr, 0);
  if (size <= 0) return std::wstring();
  std::vector<wchar_t> buffer(static_cast<size_t>(size));
  if (port::MultiByteToWide(port::kCodePageUtf8, text.c_str(), buffer.data(), size) == 0) {
    return std::wstring();
  }
  // Built from a pointer, so the string stops at the first zero and does not count the terminator.
  return std::wstring(buffer.data());
}

std::string ToUtf8(const wchar_t* text) {
  if (text == nullptr) return std::string();
  int size = port::WideToMultiByte(port::kCodePageUtf8, text, nullptr, 0);
  if (size <= 0) return std::string();
  std::vector<char> buffer(static_cast<size_t>(size));
  if (port::WideToMultiByte(port::kCodePageUtf8, text, buffer.data(), size) == 0)
    return std::string();
  return std::string(buffer.data());
}

std::wstring WidePath(const std::string& path) {
  std::wstring wide;
  // The zero byte is looked for first, because c_str() would end there and "a\0b" would name the
  // file "a".
  if (path.find('\0') != std::string::npos || !port::ExactWidePath(path.c_str(), &wide))
    return std::wstring();
  return wide;
}

std::string NarrowPath(const wchar_t* path) {
  std::string narrow;
  return port::ExactNarrowPath(path, &narrow) ? narrow : std::string();
}

std::string EscapeControls(const std::string& text) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (std::string::size_type i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // Past the end the look-ahead is 0, which fits no sequence below, so a cut-off sequence is
    // copied as it is.
    const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    const auto third = i + 2 < text.size() ? static_cast<unsigned char>(text[i + 2]) : 0;
    if (byte == '\n') {
      out += "\\n";
    } else if (byte == '\r') {
      out += "\\r";
    } else if (byte == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte == 0x7F) {
      out += "\\x";
      out += kDigits[byte >> 4];
      out += kDigits[byte & 0xF];
    } else if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {  // U+0080..U+009F
      out += "\\u00";
      out += kDigits[next >> 4];
      out += kDigits[next & 0xF];
      i += 1;
    } else if (byte == 0xE2 && next == 0x80 && (third == 0xA8 || third == 0xA9)) {
      out += third == 0xA8 ? "\\u2028" : "\\u2029";
      // Skips the two bytes already covered by the escape; the loop's own step passes the first.
      i += 2;
    } else {
      out += static_cast<char>(byte);
    }
  }
  return out;
}

std::string AsciiLower(std::string text) {
  for (char& c : text) {
    // Bytes of multi-byte UTF-8 characters are 0x80 or above, so they fall outside this range and
    // stay whole, whatever the locale.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

}  // namespace quorvane_config
