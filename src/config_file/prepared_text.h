// How the loader turns a file's bytes into the text that it parses: the
// byte-order mark that it drops, TinyXML's white space, the line ends; and
// its stream, which closes itself. The loader's checks read the text alike,
// and the tool, to point into the text that the parser read.
#ifndef MAVRELON_CONFIG_FILE_PREPARED_TEXT_H_
#define MAVRELON_CONFIG_FILE_PREPARED_TEXT_H_

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>

namespace mavrelon {

// The UTF-8 byte-order mark that the loader drops from the start of a file.
constexpr unsigned char kByteOrderMark[3] = {0xEF, 0xBB, 0xBF};

// TinyXML's white space where the C library's isspace reads the C locale:
// blank, tab, LF, VT, FF, CR.
constexpr bool IsBlank(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// CR LF and lone CR become LF; the text ends at its first zero byte. Works in
// place and gives the new length; *cut tells whether the zero byte cut off
// anything but zero bytes. The runs between carriage returns are moved
// whole: most lines of a host's file end in CR LF.
inline std::size_t NormaliseLineEnds(char* text, std::size_t size, bool* cut) {
  *cut = false;
  if (const void* zero = std::memchr(text, '\0', size)) {
    const char* const end = text + size;
    const char* const first = static_cast<const char*>(zero);
    *cut = std::find_if(first, end, [](char c) { return c != '\0'; }) != end;
    size = static_cast<std::size_t>(first - text);
  }
  const char* const end = text + size;
  char* out = static_cast<char*>(std::memchr(text, '\r', size));
  if (out == nullptr) return size;
  const char* in = out;
  while (in != end) {  // in is at a CR
    *out++ = '\n';
    if (++in != end && *in == '\n') ++in;
    const void* next = std::memchr(in, '\r', static_cast<std::size_t>(end - in));
    const char* run_end = next != nullptr ? static_cast<const char*>(next) : end;
    std::memmove(out, in, static_cast<std::size_t>(run_end - in));
    out += run_end - in;
    in = run_end;
  }
  return static_cast<std::size_t>(out - text);
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace mavrelon

#endif  // MAVRELON_CONFIG_FILE_PREPARED_TEXT_H_
