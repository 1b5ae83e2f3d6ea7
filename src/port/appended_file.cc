#include <utility>

#include "port/port.h"

namespace mavrelon::port {

// What an appended file holds moves with it; Close is each side's own.

AppendedFile::AppendedFile(AppendedFile&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)) {}

AppendedFile& AppendedFile::operator=(AppendedFile&& other) noexcept {
  if (this != &other) {
    if (is_open()) Close();
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

AppendedFile::~AppendedFile() {
  if (is_open()) Close();
}

}  // namespace mavrelon::port
