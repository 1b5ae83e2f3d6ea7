#include "files.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "port/port.h"

namespace testing_support {

std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

namespace {

// The native form of a path is wide where the platform's file names are wide,
// and UTF-8 bytes elsewhere.
[[maybe_unused]] std::wstring Widen(const std::wstring& native) { return native; }
[[maybe_unused]] std::wstring Widen(const std::string& native) {
  using namespace mavrelon::port;
  const int count = MultiByteToWide(kCodePageUtf8, native.c_str(), nullptr, 0);
  std::vector<wchar_t> wide(static_cast<std::size_t>(count > 0 ? count : 1));
  MultiByteToWide(kCodePageUtf8, native.c_str(), wide.data(), count);
  return std::wstring(wide.data());
}

}  // namespace

std::wstring WidePath(const std::filesystem::path& path) { return Widen(path.native()); }

std::string AsTextFile(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\n')
      out += TextLineEnd();
    else
      out += c;
  }
  return out;
}

std::filesystem::path DataFile(const std::string& relative) {
  const char* root = std::getenv("MAVRELON_TEST_DATA");
  if (root == nullptr) throw std::runtime_error("MAVRELON_TEST_DATA is not set");
  return std::filesystem::path(root) / relative;
}

}  // namespace testing_support
