// Every operation of the platform layer fails in turn under each entry
// point: the 1st, the 2nd, ... until a run makes fewer operations than the
// one armed. Whichever fails, and however (a full disk, an I/O error, a
// refused access, a write cut short), the call either did all it does (the
// file and the store exactly as an unhindered call leaves them, result 0) or
// nothing (both exactly as they were, the entry point's failure), and the
// host's folder holds nothing but its file.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fake_host.h"
#include "fault_fixture.h"
#include "port/fault_seam.h"
#include "seam_failures.h"
#include "sweep.h"

namespace faults {
namespace {

namespace seam = mavrelon::port::fault_seam;

class FailedOperation : public SweepTest,
                        public ::testing::WithParamInterface<std::tuple<EntryPoint, Failure>> {};

TEST_P(FailedOperation, LeavesTheFileAndTheStoreBeforeOrAfter) {
  const EntryPoint& entry = std::get<0>(GetParam());
  const seam::Fault fault = std::get<1>(GetParam()).fault;
  const Outcome before = Before();
  ASSERT_EQ(entry.run(Path()), 0);
  const Outcome after = Now();

  unsigned long nth = 1;
  for (; nth <= kMostOperations; ++nth) {
    Prepare();
    seam::Arm(nth, fault);
    const int result = entry.run(Path());
    seam::Disarm();
    const Outcome now = Now();
    ExpectNothingLeftOpen();
    EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"quorvane.xml"}) << "operation " << nth;
    if (!seam::Reached()) {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(now, after);
      break;
    }
    if (result == 0) {
      EXPECT_EQ(now, after) << "operation " << nth << " failed, the call says it was done";
    } else {
      EXPECT_EQ(result, entry.failed) << "operation " << nth;
      EXPECT_EQ(now, before) << "operation " << nth << " failed, the call says nothing was done";
    }
    if (HasFailure()) break;
  }
  // The seam is on the entry point's way at all: its file is opened.
  EXPECT_GT(nth, 1u);
  RecordProperty("operations", static_cast<int>(nth - 1));
}

INSTANTIATE_TEST_SUITE_P(Sweep, FailedOperation,
                         ::testing::Combine(::testing::ValuesIn(kEntryPoints),
                                            ::testing::ValuesIn(kFailures)),
                         RunAndFailureName());

}  // namespace
}  // namespace faults
