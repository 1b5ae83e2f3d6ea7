// What an import does to the store: all of it or nothing, under the store's
// lock, and a message that says which. And writers in parallel, through
// different names of one store, losing nothing.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "posix/traced_tool.h"
#include "tool_fixture.h"

namespace tools_test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing_support::ReadBytes;
using testing_support::WriteBytes;

// A full configuration: the import resets the settings, then applies these.
std::string FullConfiguration(const std::string& section) {
  return "<quorvane_configuration><partial_configuration>0</partial_configuration>"
         "<wan_optimization>" +
         section + "</wan_optimization></quorvane_configuration>";
}

using ImportCommitTest = ToolTest;

TEST_F(ImportCommitTest, StoresTheResultAndSaysSo) {
  Set({"max_disk_cache_size_mb=7", "components=8,3"});
  fs::permissions(store(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const fs::path file =
      ConfigFile("full.xml", FullConfiguration("<enabled>0</enabled><support_ftp>0</support_ftp>"));
  ToolRun run = Run({"import", file.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.err, HasSubstr("imported the wan_optimization section of " + file.string() +
                                 " into the settings store " + store().string()));
  const nlohmann::json shown = Show();
  EXPECT_EQ(shown["enabled"], 0);
  EXPECT_EQ(shown["max_disk_cache_size_mb"], 0);  // reset
  EXPECT_EQ(shown["components"], nlohmann::json({8, 3}));
  EXPECT_EQ(fs::status(store()).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  const std::string stored = ReadBytes(store());
  run = Run({"import", file.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.err, HasSubstr("already matched it, the settings store " + store().string() +
                                 " is unchanged"));
  EXPECT_EQ(ReadBytes(store()), stored);
  EXPECT_TRUE(fs::is_empty(temp())) << "the scratch copy was left behind";
}

// The scratch copy of the store is the caller's alone from the instant its
// folder exists, whatever the umask: at every file call of a run, each entry
// of the temporary folder is a folder of the caller's with mode 0700.
TEST_F(ImportCommitTest, TheScratchFolderIsTheCallersAloneFromTheStart) {
  Set({"max_disk_cache_size_mb=7"});
  const std::string file =
      ConfigFile("full.xml", FullConfiguration("<enabled>0</enabled>")).string();
  const std::string host = Example("quorvane_configuration.xml").string();
  const mode_t old_mask = ::umask(0);
  for (const std::vector<std::string>& command :
       std::vector<std::vector<std::string>>{{"import", file},
                                             {"import", "--dry-run", file},
                                             {"temp-import", file},
                                             {"export", "--replace", host}}) {
    SCOPED_TRACE(command[0] + " " + command[1]);
    int folders_seen = 0;
    std::set<std::string> open_to_others;
    const TracedRun traced =
        RunTraced(command, Environment(), dir_ / "output", [&](int, const SystemCall&) {
          std::error_code code;
          for (const fs::directory_entry& entry : fs::directory_iterator(temp(), code)) {
            struct stat info {};
            if (::lstat(entry.path().c_str(), &info) != 0) continue;  // gone since
            if (S_ISDIR(info.st_mode) && (info.st_mode & 07777) == 0700 &&
                info.st_uid == ::geteuid()) {
              ++folders_seen;
            } else {
              std::ostringstream seen;
              seen << entry.path().filename().string() << " mode " << std::oct
                   << (info.st_mode & 0177777);
              open_to_others.insert(seen.str());
            }
          }
          return false;
        });
    EXPECT_EQ(traced.run.signal, 0);
    EXPECT_NE(traced.run.status, 2) << traced.run.err;
    EXPECT_GT(folders_seen, 0) << "no scratch folder";
    EXPECT_THAT(open_to_others, ::testing::IsEmpty());
    EXPECT_TRUE(fs::is_empty(temp())) << "the scratch copy was left behind";
  }
  ::umask(old_mask);
}

class UnreadableStoreTest : public ToolTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(UnreadableStoreTest, ImportExitsWith2AndLeavesItAlone) {
  WriteBytes(store(), GetParam());
  const fs::path file = ConfigFile("full.xml", FullConfiguration("<enabled>0</enabled>"));
  ToolRun run = Run({"import", file.string()});
  EXPECT_EQ(run.status, 2);
  // The message says why the store cannot be read before what became of it.
  EXPECT_THAT(run.err, HasSubstr("cannot read the settings store " + store().string() + ": "));
  EXPECT_THAT(run.err, HasSubstr("; nothing was imported, it is unchanged"));
  EXPECT_THAT(run.err, Not(HasSubstr("imported the")));
  EXPECT_EQ(ReadBytes(store()), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Stores, UnreadableStoreTest,
                         ::testing::Values("{ not json",
                                           R"({"wan_acceleration": {"enabled": "on"}})",
                                           "{\"x\":" + std::string(100000, '[')));

// The store's folder refuses the write; the scratch copy does not.
TEST_F(ImportCommitTest, AStoreThatRefusesTheWriteIsExit2) {
  Set({"max_disk_cache_size_mb=7"});
  ASSERT_EQ(::chmod(store().c_str(), 0644), 0);
  const std::string before = ReadBytes(store());
  WriteBytes(log(), "");
  ASSERT_EQ(::chmod(log().c_str(), 0666), 0);
  WriteBytes(store().string() + ".lock", "");
  ASSERT_EQ(::chmod((store().string() + ".lock").c_str(), 0666), 0);
  ASSERT_EQ(::chmod(temp().c_str(), 0777), 0);
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
  // root writes anywhere: then the tool runs as another user, whose the
  // folder is not.
  ToolOptions options;
  if (::geteuid() == 0)
    options.user = 65534;
  else
    ASSERT_EQ(::chmod(dir_.path().c_str(), 0555), 0);

  const fs::path file = ConfigFile("full.xml", FullConfiguration("<enabled>0</enabled>"));
  ToolRun run = Run({"import", file.string()}, options);
  ::chmod(dir_.path().c_str(), 0755);
  EXPECT_EQ(run.status, 2);
  // The backup beside the store is written first, and refused first.
  EXPECT_THAT(run.err, HasSubstr("cannot write the settings store: cannot keep the backup " +
                                 store().string() + ".undo (Permission denied)"));
  EXPECT_THAT(run.err, HasSubstr("nothing was imported, the settings store " + store().string() +
                                 " is unchanged"));
  EXPECT_EQ(ReadBytes(store()), before);
}

// The reset is stored, the section's write fails: the store must not be
// left reset.
TEST_F(ImportCommitTest, AWriteThatFailsDuringTheImportStoresNothing) {
  Set({"database_path=/" + std::string(2000, 'a'), "max_disk_cache_size_mb=7"});
  const std::string before = ReadBytes(store());
  const fs::path file =
      ConfigFile("full.xml", FullConfiguration("<enabled>0</enabled><database_path>/" +
                                               std::string(5000, 'b') + "</database_path>"));
  ToolOptions options;
  options.file_size_limit = 3000;  // the copy and the reset fit, the section does not
  ToolRun run = Run({"import", file.string()}, options);
  EXPECT_EQ(run.status, 2);
  EXPECT_THAT(run.err, HasSubstr("the host library could not store the import of " + file.string() +
                                 "; nothing was imported"));
  EXPECT_EQ(ReadBytes(store()), before);
}

// The reset and the section are two writes of the module. The tool dies at
// the write that crosses a file size limit, at every point of the import as
// the limit grows: the store holds all of the import or none of it.
TEST_F(ImportCommitTest, DyingAtAnyWriteLeavesTheStoreBeforeOrAfter) {
  Set({"database_path=/" + std::string(1000, 'a'), "max_disk_cache_size_mb=7"});
  const std::string before = ReadBytes(store());
  const fs::path file =
      ConfigFile("full.xml", FullConfiguration("<enabled>0</enabled><database_path>/" +
                                               std::string(3000, 'b') + "</database_path>"));
  ASSERT_EQ(Run({"import", file.string()}).status, 0);
  const std::string after = ReadBytes(store());
  int died = 0;
  for (long long limit = 0; limit <= 4000; limit += 100) {
    WriteBytes(store(), before);
    ToolOptions options;
    options.file_size_limit = limit;
    options.killed_past_limit = true;
    const ToolRun run = Run({"import", file.string()}, options);
    died += run.signal == SIGXFSZ ? 1 : 0;
    const std::string now = ReadBytes(store());
    ASSERT_TRUE(now == before || now == after) << "limit " << limit << ":\n" << now;
  }
  EXPECT_GT(died, 10);
}

TEST_F(ImportCommitTest, LongValueWarningsAreCountedAll) {
  const fs::path file = ConfigFile(
      "long.xml", FullConfiguration("<enabled>" + std::string(70000, 'y') + "</enabled>"));
  ToolRun run = Run({"import", file.string()});
  EXPECT_EQ(run.status, 3);
  EXPECT_THAT(run.err, HasSubstr("with 1 value warning"));
  EXPECT_THAT(run.err, HasSubstr(" [... cut: "));
}

// Settings and components in one write: when it cannot be made, neither is
// stored.
TEST_F(ImportCommitTest, SetWritesAllItsKeysOrNone) {
  Set({"max_disk_cache_size_mb=7"});
  const std::string before = ReadBytes(store());
  std::string components = "8";
  for (int i = 100; i < 400; ++i) components += "," + std::to_string(i);
  ToolOptions options;
  options.file_size_limit = 1000;  // the settings alone would fit, the list does not
  ToolRun run = Run({"set", "enabled=0", "components=" + components}, options);
  EXPECT_EQ(run.status, 2);
  EXPECT_THAT(run.err, HasSubstr("nothing was changed"));
  EXPECT_EQ(ReadBytes(store()), before);
}

// Three writers a round, each of its own part of the store, two of them
// through a symbolic link to it: each round must end with all three parts.
// (The module imports only while component 8 is installed.)
TEST_F(ImportCommitTest, ParallelWritersLoseNothing) {
  Set({"protocols=http"});
  const fs::path link = dir_ / "link.json";
  fs::create_symlink(store(), link);
  const fs::path off = ConfigFile("off.xml",
                                  "<quorvane_configuration><wan_optimization>"
                                  "<enabled>0</enabled></wan_optimization>"
                                  "</quorvane_configuration>");
  const fs::path on = ConfigFile("on.xml",
                                 "<quorvane_configuration><wan_optimization>"
                                 "<enabled>1</enabled></wan_optimization>"
                                 "</quorvane_configuration>");
  std::map<std::string, std::string> through_link = Environment();
  through_link["TARNEXA_STORE"] = link.string();
  constexpr int kRounds = 50;
  for (int round = 1; round <= kRounds; ++round) {
    const std::string n = std::to_string(round);
    ToolOptions a, b, c;
    a.name = "a", b.name = "b", c.name = "c";
    StartedTool cache =
        StartTool({"set", "max_disk_cache_size_mb=" + n}, through_link, dir_ / "output", a);
    StartedTool components =
        StartTool({"set", "components=8," + n}, Environment(), dir_ / "output", b);
    StartedTool import =
        StartTool({"import", (round % 2 ? on : off).string()}, through_link, dir_ / "output", c);
    std::string messages;
    for (StartedTool* tool : {&cache, &components, &import}) {
      ToolRun run = tool->Wait();
      ASSERT_EQ(run.status, 0) << run.err;
      messages += run.err;
    }
    const nlohmann::json shown = Show();
    ASSERT_EQ(shown["max_disk_cache_size_mb"], round) << "round " << round;
    ASSERT_EQ(shown["components"], nlohmann::json({8, round})) << "round " << round;
    ASSERT_EQ(shown["enabled"], round % 2) << "round " << round << "\n" << messages;
  }
}

}  // namespace
}  // namespace tools_test
