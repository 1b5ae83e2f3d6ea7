#include "config_file/load.h"

#include <tinyxml.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "config_file/nesting_depth.h"
#include "port/port.h"

namespace mavrelon {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

constexpr unsigned char kByteOrderMark[3] = {0xEF, 0xBB, 0xBF};

// CR LF and lone CR become LF; the text ends at its first zero byte. False
// when that cut anything but zero bytes off.
bool NormaliseLineEnds(std::string& text) {
  bool whole = true;
  const std::size_t zero = text.find('\0');
  if (zero != std::string::npos) {
    whole = text.find_first_not_of('\0', zero) == std::string::npos;
    text.resize(zero);
  }
  std::size_t out = 0;
  for (std::size_t in = 0; in < text.size(); ++in) {
    if (text[in] == '\r') {
      text[out++] = '\n';
      if (in + 1 < text.size() && text[in + 1] == '\n') ++in;
    } else {
      text[out++] = text[in];
    }
  }
  text.resize(out);
  return whole;
}

bool ReadFrom(std::FILE* file, long offset, std::size_t size, std::string& text) {
  if (std::fseek(file, offset, SEEK_SET) != 0) return false;
  text.resize(size);
  return size == 0 || std::fread(text.data(), 1, size, file) == size;
}

}  // namespace

bool LoadConfigFile(TiXmlDocument& document, const wchar_t* path, bool* read_whole) {
  if (read_whole != nullptr) *read_whole = false;
  File file(port::OpenForReading(path));
  if (file == nullptr) return false;
  document.Clear();

  if (std::fseek(file.get(), 0, SEEK_END) != 0) return false;
  const long length = std::ftell(file.get());
  if (length <= 3) return false;  // also -1: a length that cannot be told

  unsigned char head[3];
  if (std::fseek(file.get(), 0, SEEK_SET) != 0 ||
      std::fread(head, 1, sizeof head, file.get()) != sizeof head)
    return false;
  const long start = std::memcmp(head, kByteOrderMark, sizeof head) == 0 ? 3 : 0;

  std::string text;
  if (!ReadFrom(file.get(), start, static_cast<std::size_t>(length - start), text)) return false;
  const bool cut = !NormaliseLineEnds(text);

  if (!NestingWithin(text.data(), text.size(), kMaxNestingDepth)) return false;
  const char* stop = document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UNKNOWN);
  if (document.Error()) return false;
  // Without an error, the parser gives null or the end when it took in
  // everything.
  if (read_whole != nullptr) *read_whole = !cut && (stop == nullptr || *stop == '\0');
  return true;
}

}  // namespace mavrelon
