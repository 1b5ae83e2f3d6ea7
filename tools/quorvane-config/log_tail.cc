#include "log_tail.h"

#include <cstdio>
#include <optional>

#include "file_bytes.h"
#include "platform.h"
#include "port/port.h"

namespace quorvane_config {

namespace port = mavrelon::port;

namespace {

// The log as the platform layer opens it: only a regular file, never a pipe
// that would hold the read, a link followed as the rule for shared folders
// allows. Null stream when there is none to read.
port::OpenedFile OpenLog(const std::string& path) {
  return port::OpenedFile(port::ExactWidePathOrEmpty(path).c_str());
}

std::uintmax_t SizeOf(const std::string& path) {
  const port::OpenedFile log = OpenLog(path);
  if (log.stream() == nullptr) return 0;
  return platform::StreamSize(log.stream()).value_or(0);
}

}  // namespace

// path_ is declared before start_ and so is set first; SizeOf needs it already filled.
LogTail::LogTail(std::string path) : path_(std::move(path)), start_(SizeOf(path_)) {}

std::vector<std::string> LogTail::NewMessages() const {
  std::vector<std::string> messages;
  const port::OpenedFile log = OpenLog(path_);
  std::FILE* stream = log.stream();
  if (stream == nullptr) return messages;
  // The size and the bytes are the one file's that was opened.
  const std::optional<std::uintmax_t> size = platform::StreamSize(stream);
  if (!size) return messages;
  const std::uintmax_t start = *size < start_ ? 0 : start_;
  std::string bytes;
  if (!platform::SeekStream(stream, start)) return messages;
  // What was read before a read error is still this call's.
  ReadStreamBytes(stream, &bytes);
  for (std::string::size_type begin = 0; begin < bytes.size();) {
    std::string::size_type end = bytes.find('\n', begin);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(begin, end - begin);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) messages.push_back(LogMessage(line));
    begin = end + 1;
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
