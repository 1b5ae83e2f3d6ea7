/*
 * Converts text between UTF-8 and wide strings in two passes, one that asks the converter for the
 * size and one that fills a buffer of that size. Paths go to the platform layer's exact converters
 * instead, once a zero inside them is ruled out.
 */
#include "tarnexa/wide_text.h"

#include <vector>

#include "port/port.h"

namespace tarnexa {

using mavrelon::port::kCodePageUtf8;

std::string ToUtf8(const std::wstring& text) {
  const int needed = mavrelon::port::WideToMultiByte(kCodePageUtf8, text.c_str(), nullptr, 0);
  if (needed <= 0) return std::string();
  std::vector<char> buffer(static_cast<std::size_t>(needed));
  const int written =
      mavrelon::port::WideToMultiByte(kCodePageUtf8, text.c_str(), buffer.data(), needed);
  if (written <= 0) return std::string();
  // Read up to the terminator, so the string does not carry it.
  return std::string(buffer.data());
}

bool FromUtf8(const std::string& text, std::wstring* out) {
  if (text.find('\0') != std::string::npos) return false;
  const int needed = mavrelon::port::MultiByteToWide(kCodePageUtf8, text.c_str(), nullptr, 0);
  if (needed <= 0) return false;
  std::vector<wchar_t> buffer(static_cast<std::size_t>(needed));
  const int written =
      mavrelon::port::MultiByteToWide(kCodePageUtf8, text.c_str(), buffer.data(), needed);
  if (written <= 0) return false;
  // Assigned only after both calls succeeded, so a failure leaves the caller's string as it was.
  out->assign(buffer.data());
  return true;
}

bool NarrowPath(const std::wstring& path, std::string* out) {
  return path.find(L'\0') == std::wstring::npos &&
         mavrelon::port::ExactNarrowPath(path.c_str(), out);
}

bool WidePath(const std::string& path, std::wstring* out) {
  return path.find('\0') == std::string::npos && mavrelon::port::ExactWidePath(path.c_str(), out);
}

}  // namespace tarnexa
