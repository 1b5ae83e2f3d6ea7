// What the fault seam's sweeps share: each entry point of the module on the
// host's file, and what a run leaves when it ran whole.
#ifndef MAVRELON_TESTS_FAULTS_SWEEP_H_
#define MAVRELON_TESTS_FAULTS_SWEEP_H_

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entry_points.h"
#include "fake_host.h"
#include "fault_fixture.h"
#include "seam_failures.h"

namespace faults {

// The host's file and store as a run leaves them.
struct Outcome {
  std::string file;
  fake_host::Settings stored;
  std::size_t set_calls = 0;
};

class SweepTest : public FaultTest {
 protected:
  // The file and the store as every run finds them.
  void Prepare() {
    fake_host::Reset();
    mavrelon::ResetImportState();
    Write(kHostFile);
  }
  Outcome Now() const { return {Read(), fake_host::Stored(), fake_host::SetCalls().size()}; }
  Outcome Before() {
    Prepare();
    return Now();
  }
};

inline bool operator==(const Outcome& a, const Outcome& b) {
  return a.file == b.file && a.stored == b.stored && a.set_calls == b.set_calls;
}

inline std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
  return out << outcome.set_calls << " stores, file:\n" << outcome.file;
}

}  // namespace faults

#endif  // MAVRELON_TESTS_FAULTS_SWEEP_H_
