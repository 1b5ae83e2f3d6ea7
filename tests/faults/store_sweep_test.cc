// Every operation of the platform layer fails in turn under each write of
// the stand-in host library's store, as under the module's entry points: the
// store and its backup are then exactly as the write leaves them when it
// says it was made, else exactly as they were (or the backup as the write
// leaves it, which undo reads as if no change had begun), and the folder
// holds nothing else but the store's lock.
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "port/fault_seam.h"
#include "seam_failures.h"
#include "store_sweep.h"

namespace faults {
namespace {

namespace seam = mavrelon::port::fault_seam;

class FailedStoreOperation : public StoreSweepTest,
                             public ::testing::WithParamInterface<std::tuple<StoreWrite, Failure>> {
};

TEST_P(FailedStoreOperation, LeavesTheStoreBeforeOrAfter) {
  const StoreWrite& write = std::get<0>(GetParam());
  const seam::Fault fault = std::get<1>(GetParam()).fault;
  Prepare();
  const Folder before = Now();
  const std::string undo_before = WhatUndoPutsBack();
  ASSERT_TRUE(write.run());
  const Folder after = Now();
  ASSERT_NE(after, before);

  unsigned long nth = 1;
  for (; nth <= kMostOperations; ++nth) {
    Prepare();
    seam::Arm(nth, fault);
    const bool made = write.run();
    seam::Disarm();
    if (!seam::Reached()) {
      EXPECT_TRUE(made);
      EXPECT_EQ(Now(), after);
      break;
    }
    // The backup is written first and is right for the store before and
    // after: a write that failed may leave it new, and undo then does what
    // it would have done before.
    Folder now = Now();
    const Folder& expected = made ? after : before;
    const auto backup = now.find("settings.json.undo");
    if (!made && backup != now.end() && after.count(backup->first) != 0 &&
        backup->second == after.at(backup->first)) {
      EXPECT_EQ(WhatUndoPutsBack(), undo_before) << "operation " << nth;
      now.erase(backup);
    }
    EXPECT_EQ(now, expected) << "operation " << nth << " failed; the write says it was "
                             << (made ? "" : "not ") << "made";
    if (HasFailure()) break;
  }
  EXPECT_GT(nth, 1u);
  RecordProperty("operations", static_cast<int>(nth - 1));
}

INSTANTIATE_TEST_SUITE_P(Sweep, FailedStoreOperation,
                         ::testing::Combine(::testing::ValuesIn(kStoreWrites),
                                            ::testing::ValuesIn(kFailures)),
                         RunAndFailureName());

}  // namespace
}  // namespace faults
