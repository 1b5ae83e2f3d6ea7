/*
 * Puts the calling thread's errno into words, so it must be called before errno changes.
 */
#include <cerrno>
#include <cstring>

#include "tarnexa/platform.h"
#include "tarnexa/wide_text.h"

namespace tarnexa::platform {

std::wstring LastFileErrorText() {
  std::wstring text;
  return FromUtf8(std::strerror(errno), &text) ? text : L"unknown error";
}

}  // namespace tarnexa::platform
