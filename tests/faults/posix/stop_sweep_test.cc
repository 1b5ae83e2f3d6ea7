// The process ends right after each operation of the platform layer in turn,
// as a crash there would end it, in a child of its own: the 1st, the 2nd, ...
// until the child runs whole. The host's file is then exactly as it was or as
// the call makes it, and beside it is at most what a crash may leave (a new
// file ".quorvane.xml.<number>"), which the next export removes.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fake_host.h"
#include "fault_fixture.h"
#include "port/fault_seam.h"
#include "sweep.h"

namespace faults {
namespace {

namespace seam = mavrelon::port::fault_seam;

constexpr int kRanWhole = 0;
constexpr int kCallFailed = 1;
constexpr int kNotReached = 2;

// The entry point in a child armed to stop after the nth operation: the
// child's exit status, or -1 when it ended otherwise.
int RunStoppingAfter(const EntryPoint& entry, const std::wstring& path, unsigned long nth) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    seam::Arm(nth, seam::Fault::kStop);
    const int result = entry.run(path);
    seam::Disarm();
    ::_exit(seam::Reached() ? kNotReached : result == 0 ? kRanWhole : kCallFailed);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

constexpr char kLeftoverPrefix[] = ".quorvane.xml.";

// What a crash of a replacement may leave beside the file: its new file,
// ".quorvane.xml.*".
bool CrashLeftover(const std::string& name) {
  const std::string prefix = kLeftoverPrefix;
  return name.compare(0, prefix.size(), prefix) == 0 && name.size() > prefix.size();
}

// One that the next replacement removes: named after its own inode number,
// as an unnamed new file is named; a file system without unnamed files
// gives random names, which stay.
std::vector<std::string> NotRemovable(const std::vector<std::string>& entries) {
  std::vector<std::string> kept;
  for (const std::string& name : entries)
    if (!CrashLeftover(name) ||
        name.find_first_not_of("0123456789", sizeof kLeftoverPrefix - 1) != std::string::npos)
      kept.push_back(name);
  return kept;
}

class StoppedAfter : public SweepTest, public ::testing::WithParamInterface<EntryPoint> {};

TEST_P(StoppedAfter, LeavesTheFileBeforeOrAfter) {
  const EntryPoint& entry = GetParam();
  const std::string before = Before().file;
  ASSERT_EQ(entry.run(Path()), 0);
  const std::string after = Read();

  int left_a_new_file = 0;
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
    const std::string now = Read();
    EXPECT_TRUE(now == before || now == after) << "stopped after operation " << nth << ":\n" << now;
    for (const std::string& name : dir_.Entries()) {
      EXPECT_TRUE(name == "quorvane.xml" || CrashLeftover(name))
          << "stopped after operation " << nth << " left " << name;
      if (CrashLeftover(name)) ++left_a_new_file;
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
}

INSTANTIATE_TEST_SUITE_P(Sweep, StoppedAfter, ::testing::ValuesIn(kEntryPoints),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace faults
