/*
 * Finds what a call logged by position in the file: the constructor keeps the log's size, and
 * NewMessages seeks there and cuts each line down to its message. The object therefore has to be
 * made before the call.
 */
#include "log_tail.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace quorvane_config {

namespace fs = std::filesystem;

namespace {

std::uintmax_t SizeOf(const std::string& path) {
  std::error_code error;
  std::uintmax_t size = fs::file_size(fs::u8path(path), error);
  return error ? 0 : size;
}

}  // namespace

// path_ is declared before start_ and so is set first; SizeOf needs it already filled.
LogTail::LogTail(std::string path) : path_(std::move(path)), start_(SizeOf(path_)) {}

std::vector<std::string> LogTail::NewMessages() const {
  std::vector<std::string> messages;
  std::ifstream in(fs::u8path(path_), std::ios::binary);
  if (!in) return messages;
  std::uintmax_t start = SizeOf(path_) < start_ ? 0 : start_;
  in.seekg(static_cast<std::streamoff>(start));
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) messages.push_back(LogMessage(line));
  }
  return messages;
}

std::string LogMessage(const std::string& line) {
  // The time holds no " [" and the module's identity no "] ".
  std::string::size_type open = line.find(" [");
  if (open == std::string::npos) return line;
  // The first "] " after the opening bracket ends the identity, so "T [ID] a [b] c" gives "a [b]
  // c".
  std::string::size_type close = line.find("] ", open + 2);
  if (close == std::string::npos) return line;
  return line.substr(close + 2);
}

}  // namespace quorvane_config
