// What the loader and its checks share about a file's bytes. Internal to
// config_file.
#ifndef MAVRELON_CONFIG_FILE_FILE_BYTES_H_
#define MAVRELON_CONFIG_FILE_FILE_BYTES_H_

#include <cstddef>
#include <cstdio>
#include <memory>

namespace mavrelon {

// The UTF-8 byte-order mark that the loader drops from the start of a file.
constexpr unsigned char kByteOrderMark[3] = {0xEF, 0xBB, 0xBF};

// TinyXML's white space where the C library's isspace reads the C locale:
// blank, tab, LF, VT, FF, CR.
constexpr bool IsBlank(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace mavrelon

#endif  // MAVRELON_CONFIG_FILE_FILE_BYTES_H_
