// The scratch folder's removal, with the tool stopped at a system call that
// removes a file: a folder put under the scratch folder's name then, and what
// links planted in it lead to, keep all they hold.
#include <sys/syscall.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "posix/traced_tool.h"
#include "tool_fixture.h"

namespace tools_test {
namespace {

using testing_support::ReadBytes;
using testing_support::WriteBytes;

using ScratchFolderTest = ToolTest;

bool Removes(const SystemCall& call) {
  return call.number == SYS_unlinkat || call.number == SYS_unlink || call.number == SYS_rmdir;
}

// The tool's scratch folders in temp, by name.
std::vector<fs::path> ScratchFolders(const fs::path& temp) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(temp))
    if (entry.path().filename().string().rfind("quorvane-config-", 0) == 0)
      found.push_back(entry.path());
  return found;
}

TEST_F(ScratchFolderTest, WhatIsNotItsOwnByTheTimeItGoesStays) {
  const fs::path outside = dir_ / "outside";
  fs::create_directory(outside);
  WriteBytes(outside / "victim.json", "victim's");
  struct Way {
    const char* label;
    void (*act)(const fs::path& scratch, const fs::path& outside);
    bool swapped;  // another folder is under the scratch folder's name
  } ways[] = {
      // What a removal by name would take for the scratch folder, empty as
      // it would be left.
      {"an empty folder swapped in under its name",
       [](const fs::path& scratch, const fs::path&) {
         fs::rename(scratch, scratch.parent_path() / "moved");
         fs::create_directory(scratch);
       },
       true},
      {"a folder with files swapped in under its name",
       [](const fs::path& scratch, const fs::path&) {
         fs::rename(scratch, scratch.parent_path() / "moved");
         fs::create_directory(scratch);
         WriteBytes(scratch / "store.json", "other's");
         fs::create_directory(scratch / "inner");
         WriteBytes(scratch / "inner" / "kept", "other's");
       },
       true},
      {"links planted in it, after it was listed",
       [](const fs::path& scratch, const fs::path& outside) {
         fs::create_directory_symlink(outside, scratch / "folder-link");
         fs::create_symlink(outside / "victim.json", scratch / "file-link");
       },
       false},
  };
  int size = 8;
  for (const Way& way : ways) {
    SCOPED_TRACE(way.label);
    // A value that the store does not hold yet, so that a copy is made.
    const std::string setting = "max_disk_cache_size_mb=" + std::to_string(++size);
    fs::remove_all(temp());
    fs::create_directory(temp());
    fs::path acted_on;
    const TracedRun traced = RunTraced(
        {"set", setting}, Environment(), dir_ / "output", [&](int, const SystemCall& call) {
          if (!acted_on.empty() || !Removes(call)) return false;
          const std::vector<fs::path> scratch = ScratchFolders(temp());
          if (scratch.size() != 1) return false;
          acted_on = scratch.front();
          way.act(acted_on, outside);
          return false;
        });
    ASSERT_FALSE(acted_on.empty()) << traced.run.err;
    EXPECT_EQ(traced.run.status, 0) << traced.run.err;
    EXPECT_EQ(ReadBytes(outside / "victim.json"), "victim's");
    if (way.swapped) {
      EXPECT_TRUE(fs::is_directory(acted_on)) << "the folder swapped in was removed";
      EXPECT_EQ(ScratchFolders(temp()), std::vector<fs::path>{acted_on});
      EXPECT_TRUE(fs::is_empty(temp() / "moved")) << "the scratch folder was not emptied";
      if (fs::exists(acted_on / "inner")) {
        EXPECT_EQ(ReadBytes(acted_on / "store.json"), "other's");
        EXPECT_EQ(ReadBytes(acted_on / "inner" / "kept"), "other's");
      }
    } else {
      EXPECT_TRUE(fs::is_empty(temp())) << "the scratch folder stayed";
    }
  }
}

}  // namespace
}  // namespace tools_test
