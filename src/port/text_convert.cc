// Strings through the code-page conversions and the exact forms of paths,
// on both platforms alike.
#include <string>
#include <utility>
#include <vector>

#include "port/port.h"

namespace mavrelon::port {
namespace {

// Each direction asks for the size, then converts into a buffer of that size;
// the counts include the terminator.
bool Converted(const wchar_t* text, std::string* out) {
  const int needed = WideToMultiByte(kCodePageUtf8, text, nullptr, 0);
  if (needed <= 0) return false;
  std::vector<char> buffer(static_cast<std::size_t>(needed));
  if (WideToMultiByte(kCodePageUtf8, text, buffer.data(), needed) <= 0) return false;
  out->assign(buffer.data());
  return true;
}

bool Converted(const char* text, std::wstring* out) {
  const int needed = MultiByteToWide(kCodePageUtf8, text, nullptr, 0);
  if (needed <= 0) return false;
  std::vector<wchar_t> buffer(static_cast<std::size_t>(needed));
  if (MultiByteToWide(kCodePageUtf8, text, buffer.data(), needed) <= 0) return false;
  out->assign(buffer.data());
  return true;
}

}  // namespace

std::string Utf8FromWide(const wchar_t* text) {
  std::string utf8;
  return Converted(text, &utf8) ? utf8 : std::string();
}

std::wstring WideFromUtf8(const char* text) {
  std::wstring wide;
  return Converted(text, &wide) ? wide : std::wstring();
}

bool WideFromUtf8(const std::string& text, std::wstring* out) {
  std::wstring wide;
  if (text.find('\0') != std::string::npos || !Converted(text.c_str(), &wide)) return false;
  *out = std::move(wide);
  return true;
}

bool ExactWidePath(const std::string& path, std::wstring* out) {
  return path.find('\0') == std::string::npos && ExactWidePath(path.c_str(), out);
}

bool ExactNarrowPath(const std::wstring& path, std::string* out) {
  return path.find(L'\0') == std::wstring::npos && ExactNarrowPath(path.c_str(), out);
}

std::wstring ExactWidePathOrEmpty(const std::string& path) {
  std::wstring wide;
  return ExactWidePath(path, &wide) ? wide : std::wstring();
}

}  // namespace mavrelon::port
