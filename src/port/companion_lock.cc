/*
 * Passes a lock's handle from one object to another, leaving -1 in the source so that two objects
 * never hold it.
 */
#include <utility>

#include "port/port.h"

namespace mavrelon::port {

CompanionLock::CompanionLock(CompanionLock&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)) {}

CompanionLock& CompanionLock::operator=(CompanionLock&& other) noexcept {
  if (this != &other) {
    Release();
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

CompanionLock::~CompanionLock() { Release(); }

}  // namespace mavrelon::port
