// What every sweep of the fault seam arms: each kind of failure in turn, and
// how far a sweep counts operations before it gives up.
#ifndef MAVRELON_TESTS_FAULTS_SEAM_FAILURES_H_
#define MAVRELON_TESTS_FAULTS_SEAM_FAILURES_H_

#include <string>
#include <tuple>

#include "port/fault_seam.h"

namespace faults {

struct Failure {
  const char* name;
  mavrelon::port::fault_seam::Fault fault;
};

constexpr Failure kFailures[] = {
    {"DiskFull", mavrelon::port::fault_seam::Fault::kDiskFull},
    {"IoError", mavrelon::port::fault_seam::Fault::kIoError},
    {"AccessDenied", mavrelon::port::fault_seam::Fault::kAccessDenied},
    {"ShortWrite", mavrelon::port::fault_seam::Fault::kShortWrite},
};

// The sweeps' runs stop on the first operation that breaks a rule: this many
// operations are far more than any entry point or store write makes.
constexpr unsigned long kMostOperations = 2000;

// A sweep's test name from its parameter: what ran, then how it failed.
struct RunAndFailureName {
  template <typename Info>
  std::string operator()(const Info& info) const {
    return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
  }
};

}  // namespace faults

#endif  // MAVRELON_TESTS_FAULTS_SEAM_FAILURES_H_
