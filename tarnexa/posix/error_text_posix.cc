#include <cerrno>
#include <cstring>

#include "port/port.h"
#include "tarnexa/platform.h"
#include "tarnexa/posix/not_a_file.h"

namespace tarnexa::platform {

std::wstring LastFileErrorText() {
  if (errno == kNotARegularFile) return L"not a regular file: a pipe, a device or a socket";
  std::wstring text;
  return mavrelon::port::WideFromUtf8(std::strerror(errno), &text) ? text : L"unknown error";
}

}  // namespace tarnexa::platform
