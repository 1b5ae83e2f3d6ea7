/*
 * Converts between UTF-8 and wide strings and lowers ASCII letters. The conversions report failure
 * only as an empty string, so callers cannot tell it from empty text.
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
  // Read up to the first NUL, so the size from the measuring call has to count the terminator.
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
  // c_str() ends at the first NUL, so a path holding one would be cut short and name another file.
  if (path.find('\0') != std::string::npos || !port::ExactWidePath(path.c_str(), &wide))
    return std::wstring();
  return wide;
}

std::string NarrowPath(const wchar_t* path) {
  std::string narrow;
  return port::ExactNarrowPath(path, &narrow) ? narrow : std::string();
}

std::string AsciiLower(std::string text) {
  for (char& c : text) {
    // Bytes outside A to Z, including those of multibyte UTF-8, stay as they are; 'Q' is 81 - 65 +
    // 97 = 113, 'q'.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

}  // namespace quorvane_config
