#include "config_file/content_probe.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "port/port.h"

namespace mavrelon {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

bool IsBlank(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool StartsName(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u >= 127;
}

// Whether a start tag ('<' and a name) stands anywhere outside comments,
// CDATA sections, processing instructions and other "<!" markup. Where the
// text is not well-formed it may say yes without cause; the caller then
// keeps the file, which is the safe mistake.
bool HasStartTag(const std::string& text) {
  static const struct {
    const char* open;
    const char* close;
  } kSkipped[] = {{"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?", "?>"}, {"<!", ">"}};
  std::size_t at = 0;
  while ((at = text.find('<', at)) != std::string::npos) {
    if (at + 1 < text.size() && StartsName(text[at + 1])) return true;
    std::size_t next = at + 1;
    for (const auto& skipped : kSkipped) {
      if (text.compare(at, std::strlen(skipped.open), skipped.open) == 0) {
        const std::size_t close = text.find(skipped.close, at + std::strlen(skipped.open));
        if (close == std::string::npos) return false;  // the rest is inside it
        next = close + std::strlen(skipped.close);
        break;
      }
    }
    at = next;
  }
  return false;
}

}  // namespace

bool HoldsOnlyBlank(const wchar_t* path) {
  std::unique_ptr<std::FILE, FileCloser> file(port::OpenForReading(path));
  if (!file) return false;
  static const unsigned char kByteOrderMark[] = {0xEF, 0xBB, 0xBF};
  unsigned char buffer[4096];
  bool first = true;
  for (;;) {
    const std::size_t count = std::fread(buffer, 1, sizeof buffer, file.get());
    std::size_t i = 0;
    if (first && count > 0) {
      first = false;
      // A mark cut short ("EF BB") is no mark: those bytes are not blank.
      while (i < sizeof kByteOrderMark && i < count && buffer[i] == kByteOrderMark[i]) ++i;
      if (i != sizeof kByteOrderMark) i = 0;
    }
    for (; i < count; ++i)
      if (!IsBlank(buffer[i])) return false;
    if (count < sizeof buffer) return std::ferror(file.get()) == 0;
  }
}

bool HoldsNoElement(const wchar_t* path) {
  std::unique_ptr<std::FILE, FileCloser> file(port::OpenForReading(path));
  if (!file) return false;
  std::string text;
  char buffer[4096];
  std::size_t count;
  while ((count = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) text.append(buffer, count);
  if (std::ferror(file.get()) != 0) return false;
  return !HasStartTag(text);
}

}  // namespace mavrelon
