// The process ends right after each operation of the platform layer in turn,
// as a crash there would end it, in a child of its own: the 1st, the 2nd, ...
// until the child runs whole. The host's file is then exactly as it was or as
// the call makes it, and beside it is at most what a crash of a replacement
// may leave: its new file, which the next export removes, or (in Wine's swap
// aside) the old file moved aside with nothing under its name, which stays.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fake_host.h"
#include "fault_fixture.h"
#include "port/fault_seam.h"
#include "stopped_run.h"
#include "sweep.h"

namespace faults {
namespace {

namespace seam = mavrelon::port::fault_seam;

// What the next write leaves of what a crash left: none of its own files.
std::vector<std::string> NotRemovable(const std::vector<std::string>& entries) {
  std::vector<std::string> kept;
  for (const std::string& name : entries)
    if (!RemovedByTheNextWrite(name)) kept.push_back(name);
  return kept;
}

class StoppedAfter : public SweepTest, public ::testing::WithParamInterface<EntryPoint> {};

TEST_P(StoppedAfter, LeavesTheFileBeforeOrAfter) {
  const EntryPoint& entry = GetParam();
  const std::string before = Before().file;
  ASSERT_EQ(entry.run(Path()), 0);
  const std::string after = Read();

  int left_a_new_file = 0;
  int moved_aside = 0;
  unsigned long nth = 1;
  for (; nth <= kMostOperations; ++nth) {
    Prepare();
    const int status = RunStoppingAfter(entry, Path(), nth);
    if (status == kRanWhole) {
      EXPECT_EQ(Read(), after);
      EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"quorvane.xml"});
      break;
    }
    ASSERT_EQ(status, seam::kStopExitCode) << "operation " << nth;
    const std::vector<std::string> left = dir_.Entries();
    const bool named = std::find(left.begin(), left.end(), "quorvane.xml") != left.end();
    if (named) {
      const std::string now = Read();
      std::string sizes;
      for (const std::string& name : left)
        sizes += " " + name + " " + std::to_string(std::filesystem::file_size(dir_ / name));
      EXPECT_TRUE(now == before || now == after)
          << "stopped after operation " << nth << ":" << sizes << "\n"
          << now;
    }
    std::string aside;
    for (const std::string& name : left) {
      if (name == "quorvane.xml") continue;
      EXPECT_TRUE(CrashLeftover(name)) << "stopped after operation " << nth << " left " << name;
      if (!OldContentAside(name)) {
        ++left_a_new_file;
        continue;
      }
      aside = name;
      EXPECT_FALSE(named) << "the old content moved aside, and a file under its name";
      EXPECT_EQ(testing_support::ReadBytes(dir_ / name), before);
    }
    EXPECT_TRUE(named || !aside.empty())
        << "stopped after operation " << nth << ": the old content is nowhere";
    if (!aside.empty()) {
      // Nothing removes it: it may be the only copy. Its user puts it back.
      ++moved_aside;
      std::filesystem::rename(dir_ / aside, file_);
    }
    // The next export takes the file as it is and removes what the crash left.
    fake_host::Reset();
    EXPECT_EQ(ExportToXml(Path().c_str()), 0) << "after a stop at operation " << nth;
    EXPECT_EQ(dir_.Entries(), NotRemovable(dir_.Entries())) << "after a stop at operation " << nth;
    if (HasFailure()) break;
  }
  EXPECT_GT(nth, 1u);
  RecordProperty("operations", static_cast<int>(nth - 1));
  RecordProperty("stops_leaving_a_new_file", left_a_new_file);
  RecordProperty("stops_leaving_the_old_file_aside", moved_aside);
}

INSTANTIATE_TEST_SUITE_P(Sweep, StoppedAfter, ::testing::ValuesIn(kEntryPoints),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace faults
