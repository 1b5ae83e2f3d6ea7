// The process ends right after each operation of the platform layer in turn
// under each write of the store, in a forked child: the store and its backup
// are each exactly as they were or as the write leaves them (the backup is
// written first and is right for both), beside them at most a crash's new
// file, and the next write succeeds and removes that.
#include <string>

#include <gtest/gtest.h>

#include "child_process.h"
#include "port/fault_seam.h"
#include "seam_failures.h"
#include "store_sweep.h"

namespace faults {
namespace {

namespace seam = mavrelon::port::fault_seam;

// A replacement's new file of the store or its backup, named after its
// inode number.
bool NewFileOfACrash(const std::string& name) {
  for (const std::string prefix : {".settings.json.", ".settings.json.undo."})
    if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
        name.find_first_not_of("0123456789", prefix.size()) == std::string::npos)
      return true;
  return false;
}

// Whether each file is as before or as after, and what is neither a crash's
// new file.
void ExpectEachBeforeOrAfter(const Folder& now, const Folder& before, const Folder& after,
                             unsigned long nth) {
  for (const auto& [name, bytes] : now) {
    if (NewFileOfACrash(name)) continue;
    const auto was = before.find(name);
    const auto will = after.find(name);
    EXPECT_TRUE((was != before.end() && was->second == bytes) ||
                (will != after.end() && will->second == bytes))
        << "stopped after operation " << nth << ": " << name << " holds\n"
        << bytes;
  }
  EXPECT_EQ(now.count("settings.json"), 1u) << "stopped after operation " << nth;
}

class StoppedStoreWrite : public StoreSweepTest,
                          public ::testing::WithParamInterface<StoreWrite> {};

TEST_P(StoppedStoreWrite, LeavesEachFileBeforeOrAfter) {
  const StoreWrite& write = GetParam();
  Prepare();
  const Folder before = Now();
  ASSERT_TRUE(write.run());
  const Folder after = Now();

  int left_a_new_file = 0;
  unsigned long nth = 1;
  for (; nth <= kMostOperations; ++nth) {
    Prepare();
    const int status = testing_support::InChild([&] {
      seam::Arm(nth, seam::Fault::kStop);
      const bool made = write.run();
      seam::Disarm();
      return made ? 0 : 1;
    });
    if (status == 0) {
      EXPECT_EQ(Now(), after);
      break;
    }
    ASSERT_EQ(status, seam::kStopExitCode) << "operation " << nth;
    const Folder now = Now();
    ExpectEachBeforeOrAfter(now, before, after, nth);
    for (const auto& entry : now)
      if (NewFileOfACrash(entry.first)) ++left_a_new_file;
    EXPECT_TRUE(write.run()) << "the write after a stop at operation " << nth;
    for (const auto& entry : Now())
      EXPECT_FALSE(NewFileOfACrash(entry.first))
          << "after a stop at operation " << nth << ", still " << entry.first;
    if (HasFailure()) break;
  }
  EXPECT_GT(nth, 1u);
  RecordProperty("operations", static_cast<int>(nth - 1));
  RecordProperty("stops_leaving_a_new_file", left_a_new_file);
}

INSTANTIATE_TEST_SUITE_P(Sweep, StoppedStoreWrite, ::testing::ValuesIn(kStoreWrites),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace faults
