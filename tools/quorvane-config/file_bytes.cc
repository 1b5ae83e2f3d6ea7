#include "file_bytes.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "port/port.h"

namespace quorvane_config {

namespace port = mavrelon::port;

namespace {

using mavrelon::port::OpenedFile;
using mavrelon::port::PathState;

// Why a step failed: the system's code and words where it gave them.
struct Failure {
  int code = 0;
  std::string why;
};

bool Fail(const char* otherwise, Failure* failure) {
  failure->code = errno;
  failure->why = errno != 0 ? std::strerror(errno) : otherwise;
  return false;
}

bool Read(const std::string& path, std::string* bytes, Failure* failure) {
  errno = 0;
  const OpenedFile file(port::ExactWidePathOrEmpty(path).c_str());
  switch (file.state()) {
    case PathState::kMissing:
      // ENOENT on both platforms: callers tell "no file" from a failure by it.
      Fail("it does not exist", failure);
      failure->code = ENOENT;
      return false;
    case PathState::kOther:
      failure->why = "it is not a regular file (a folder, a pipe, a device or a socket)";
      return false;
    case PathState::kUnreachable:
    case PathState::kFile: break;
  }
  std::FILE* stream = file.stream();
  if (stream == nullptr) return Fail("it cannot be opened", failure);
  if (!ReadStreamBytes(stream, bytes)) return Fail("it cannot be read to its end", failure);
  return true;
}

}  // namespace

bool ReadStreamBytes(std::FILE* stream, std::string* bytes) {
  bytes->clear();
  char buffer[65536];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, stream)) > 0) bytes->append(buffer, got);
  return std::ferror(stream) == 0;
}

bool ReadFileBytes(const std::string& path, std::string* bytes, std::string* why) {
  Failure failure;
  if (Read(path, bytes, &failure)) return true;
  errno = failure.code;  // the failure's, not that of the close after it
  if (why != nullptr) *why = failure.why;
  return false;
}

}  // namespace quorvane_config
