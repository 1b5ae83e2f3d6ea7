#include <algorithm>
#include <chrono>
#include <thread>

#include "port/port.h"

namespace mavrelon::port {
namespace {

// Short enough that a writer follows the one before it closely, long enough
// that a wait of the whole bound costs little.
constexpr std::chrono::milliseconds kPause{10};

}  // namespace

LockDeadline::LockDeadline(unsigned wait_ms)
    : end_(std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms)) {}

bool LockDeadline::Pause() const {
  const auto left = end_ - std::chrono::steady_clock::now();
  if (left <= std::chrono::steady_clock::duration::zero()) return false;
  std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(left, kPause));
  return true;
}

unsigned LockDeadline::RemainingMs() const {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      end_ - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<unsigned>(left.count()) : 0u;
}

}  // namespace mavrelon::port
