// export --replace killed at each call that opens, writes, syncs, names or
// renames a file: the file is always exactly as it was or as an uninterrupted
// run leaves it, with its metadata, and nothing of the tool's is left beside
// it. Every such call is a kill point while there are at most kSpreadKills of
// them, a spread of them beyond; MAVRELON_KILL_SWEEP=all kills at every one.
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "posix/traced_tool.h"
#include "tool_fixture.h"

namespace tools_test {
namespace {

using testing_support::ReadBytes;
using testing_support::WriteBytes;

constexpr int kSpreadKills = 300;

class ReplaceKillSweep : public ToolTest {
 protected:
  // The file as a kill may leave it: its bytes, and the metadata that each
  // of them must carry.
  std::string Problem(const fs::path& file, const std::string& before, const std::string& after) {
    const std::string now = ReadBytes(file);
    if (now != before && now != after) return "neither before nor after";
    struct stat info;
    if (::stat(file.c_str(), &info) != 0) return "gone";
    if ((info.st_mode & 07777) != 0640) return "mode changed";
    if (::geteuid() == 0 && (info.st_uid != 4321 || info.st_gid != 4322)) return "owner changed";
    char value[8] = {};
    if (has_xattr_ && ::getxattr(file.c_str(), "user.tag", value, sizeof value) != 1)
      return "attribute lost";
    return {};
  }

  void Prepare(const fs::path& file, const std::string& bytes) {
    WriteBytes(file, bytes);  // in place: the inode keeps its metadata
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    if (::geteuid() == 0) {
      ASSERT_EQ(::chown(file.c_str(), 4321, 4322), 0);
    }
    has_xattr_ = ::setxattr(file.c_str(), "user.tag", "k", 1, 0) == 0;
  }

  bool has_xattr_ = false;
};

TEST_F(ReplaceKillSweep, EveryKillLeavesTheFileBeforeOrAfterAndNothingBesideIt) {
  Set({"max_disk_cache_size_mb=3"});
  const fs::path file = Example("quorvane_configuration.xml");
  ASSERT_EQ(Run({"export", file.string()}).status, 0);  // a section to take out
  Set({"max_disk_cache_size_mb=77"});
  const std::string before = ReadBytes(file);
  Prepare(file, before);
  const std::vector<std::string> arguments = {"export", "--replace", file.string()};

  const TracedRun whole = RunTraced(arguments, Environment(), dir_ / "output",
                                    [](int, const SystemCall&) { return false; });
  ASSERT_EQ(whole.run.status, 0) << whole.run.err;
  const std::string after = ReadBytes(file);
  ASSERT_NE(after, before);
  ASSERT_EQ(Problem(file, before, after), "");
  const std::vector<std::string> entries = dir_.Entries();
  ASSERT_TRUE(fs::is_empty(temp()));

  const char* sweep = std::getenv("MAVRELON_KILL_SWEEP");
  const bool all = sweep != nullptr && std::string(sweep) == "all";
  const int step = all ? 1 : std::max(1, whole.stops / kSpreadKills);
  int kills = 0, left_before = 0, left_after = 0, scratch_left = 0, named_left = 0;
  std::vector<std::string> failures;
  for (int at = 0; at < whole.stops; at += step) {
    Prepare(file, before);
    long call = -1;
    const TracedRun killed = RunTraced(arguments, Environment(), dir_ / "output",
                                       [at, &call](int index, const SystemCall& entered) {
                                         call = entered.number;
                                         return index == at;
                                       });
    if (killed.run.signal != SIGKILL) {
      failures.push_back("at " + std::to_string(at) + ": not killed");
      continue;
    }
    ++kills;
    const std::string now = ReadBytes(file);
    (now == before ? left_before : left_after) += 1;
    std::string problem = Problem(file, before, after);
    // Between naming the new file and renaming it over the old one (two
    // calls, with the close between them) a crash leaves the new file under
    // the replacement's own name, ".NAME.*", as for a plain export; nowhere
    // else is anything left.
    const bool in_commit = call == SYS_close || call == SYS_renameat || call == SYS_renameat2;
    for (const std::string& name : dir_.Entries()) {
      if (std::find(entries.begin(), entries.end(), name) != entries.end()) continue;
      if (in_commit && name.rfind("." + file.filename().string() + ".", 0) == 0 &&
          ReadBytes(dir_ / name) == after) {
        ++named_left;
      } else if (problem.empty()) {
        problem = "left beside it: " + name;
      }
      fs::remove(dir_ / name);
    }
    if (!problem.empty() && failures.size() < 20)
      failures.push_back("killed at " + std::to_string(at) + ": " + problem);
    // A kill leaves the private scratch folder in the temporary folder: the
    // system's to clear, as for set and import.
    if (!fs::is_empty(temp())) ++scratch_left;
    for (const auto& entry : fs::directory_iterator(temp())) fs::remove_all(entry.path());
  }
  std::cout << kills << " kills of " << whole.stops << " points: " << left_before << " before, "
            << left_after << " after; the new file left under its own name by " << named_left
            << ", a scratch folder left by " << scratch_left << "\n";
  std::string report;
  for (const std::string& failure : failures) report += "\n  " + failure;
  EXPECT_TRUE(failures.empty()) << report;
  // Both outcomes were reached, or the sweep missed the commit.
  EXPECT_GT(left_before, 0);
  EXPECT_GT(left_after, 0);
  // No lock outlives a killed writer.
  Prepare(file, before);
  EXPECT_EQ(Run(arguments).status, 0);
  EXPECT_EQ(ReadBytes(file), after);
}

}  // namespace
}  // namespace tools_test
