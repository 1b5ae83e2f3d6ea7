/*
 * Copies a file's bytes unchanged into the caller's string, which stays untouched when the file
 * cannot be opened.
 */
#include "file_bytes.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace quorvane_config {

bool ReadFileBytes(const std::string& path, std::string* bytes) {
  std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace quorvane_config
