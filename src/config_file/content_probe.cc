/*
 * Scans a file block by block and answers at the first byte that is not white space, so only a
 * blank file is read to its end.
 */
#include "config_file/content_probe.h"

#include <cstdio>
#include <memory>

#include "port/port.h"

namespace mavrelon {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

bool IsBlank(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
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
      // Back to 0, so the scan below meets the partly matched bytes and rejects them.
      if (i != sizeof kByteOrderMark) i = 0;
    }
    for (; i < count; ++i)
      if (!IsBlank(buffer[i])) return false;
    // A short block means end or error, which ferror tells apart; exactly 4096 blanks take a
    // second read, of 0 bytes.
    if (count < sizeof buffer) return std::ferror(file.get()) == 0;
  }
}

}  // namespace mavrelon
