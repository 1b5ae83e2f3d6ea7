/*
 * Counts the operations that pass through while armed, and either fails the nth before it runs or
 * ends the process after it.
 */
#include "port/fault_seam.h"

#include "port/port.h"

namespace mavrelon::port::fault_seam {
namespace {

std::atomic<unsigned long> nth_{0};
std::atomic<unsigned long> seen_{0};
std::atomic<bool> reached_{false};
std::atomic<Fault> fault_{Fault::kDiskFull};

}  // namespace

namespace internal {

std::atomic<bool> armed{false};

// Ends the process without running anything more of its own (StopProcess).
[[noreturn]] void StopProcess();

bool Fails(bool* shorten) {
  const unsigned long count = seen_.fetch_add(1) + 1;
  const Fault fault = fault_.load();
  // A stop is left to Ran, since the operation must be done first: with nth 3, the third call
  // passes here and ends there.
  if (count != nth_.load() || fault == Fault::kStop) return false;
  reached_.store(true);
  *shorten = fault == Fault::kShortWrite;
  SetLastErrorValue(ErrorValueOf(fault));
  return true;
}

void Ran() {
  if (fault_.load() != Fault::kStop || seen_.load() != nth_.load()) return;
  reached_.store(true);
  StopProcess();
}

}  // namespace internal

void Arm(unsigned long nth, Fault fault) {
  // Off first and on last, because the fields set between belong together and must not be met half
  // changed.
  internal::armed.store(false);
  seen_.store(0);
  reached_.store(false);
  fault_.store(fault);
  nth_.store(nth);
  internal::armed.store(true);
}

void Disarm() { internal::armed.store(false); }
unsigned long Seen() { return seen_.load(); }
bool Reached() { return reached_.load(); }

}  // namespace mavrelon::port::fault_seam
