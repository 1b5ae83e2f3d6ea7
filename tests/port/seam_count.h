// How many of the fault seam's operations a run passes, none of them failed.
#ifndef MAVRELON_TESTS_PORT_SEAM_COUNT_H_
#define MAVRELON_TESTS_PORT_SEAM_COUNT_H_

#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "port/fault_seam.h"

namespace port_tests {

// Armed past any run's reach, so the seam only counts.
inline unsigned long SeamOperations(const std::function<void()>& run) {
  namespace seam = mavrelon::port::fault_seam;
  seam::Arm(ULONG_MAX, seam::Fault::kIoError);
  run();
  seam::Disarm();
  EXPECT_FALSE(seam::Reached());
  return seam::Seen();
}

}  // namespace port_tests

#endif  // MAVRELON_TESTS_PORT_SEAM_COUNT_H_
