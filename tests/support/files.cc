/*
 * Moves bytes between tests and the disk, and turns test paths into the wide strings that the port
 * module takes. The byte helpers and the fixture lookup throw std::runtime_error on the failures
 * they detect, so a test stops there. Opening and state queries go through a temporary OpenedFile,
 * so tests see a path as the module does.
 */
#include "files.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "port/port.h"
#include "temp_dir.h"

namespace testing_support {

std::string ReadBytes(const std::filesystem::path& path) {
  // An empty file gives an empty string; only one that cannot be opened throws.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string WrittenBytes(const std::function<void(std::FILE*)>& write) {
  const TempDir dir;
  const std::filesystem::path path = dir / "written";
  std::FILE* stream = std::fopen(path.string().c_str(), "wb");
  if (stream == nullptr) throw std::runtime_error("cannot write " + path.string());
  write(stream);
  // Closing flushes the stdio buffer, so it must precede the read back.
  if (std::fclose(stream) != 0) throw std::runtime_error("cannot write " + path.string());
  return ReadBytes(path);
}

void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::FILE* OpenForReading(const wchar_t* path) {
  // The temporary OpenedFile ends with this statement; releasing the stream lets it outlive that.
  return mavrelon::port::OpenedFile(path).ReleaseStream();
}

mavrelon::port::PathState StatPath(const wchar_t* path) {
  return mavrelon::port::OpenedFile(path).state();
}

namespace {

// The native form of a path is wide where the platform's file names are wide,
// and bytes elsewhere, whose wide form keeps every byte.
[[maybe_unused]] std::wstring Widen(const std::wstring& native) { return native; }
[[maybe_unused]] std::wstring Widen(const std::string& native) {
  std::wstring wide;
  mavrelon::port::ExactWidePath(native.c_str(), &wide);
  return wide;
}

}  // namespace

// The type of native() picks the Widen overload, leaving the other unused on that platform.
std::wstring WidePath(const std::filesystem::path& path) { return Widen(path.native()); }

std::string AsTextFile(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // With "\r\n" as the line end, "a\nb" becomes "a\r\nb".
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
