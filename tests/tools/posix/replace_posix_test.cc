// export --replace against the plain export where only POSIX can show it:
// file-size limits, owners, extended attributes and ACLs, other users, file
// events, a run stopped at a system call, and another writer's lock.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstring>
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

using ExportReplaceTest = ToolTest;

// The sections come out of the tree and the module saves the rest with the
// new section; when the module cannot save (the file-size limit stops its
// write, not the scratch copy's), the file keeps its own bytes, not the
// scratch copy's layout.
TEST_F(ExportReplaceTest, AFileThatTheModuleCannotSaveStaysByteIdentical) {
  // Long enough for the error on standard error, which the limit holds too.
  const std::string text = "<quorvane_configuration>\n  <keep a=\"" + std::string(200, 'k') +
                           "\"/>\n  <wan_optimization/>\n</quorvane_configuration>\n";
  const fs::path file = ConfigFile("host.xml", text);
  ToolOptions options;
  options.file_size_limit = static_cast<long long>(text.size());
  ToolRun run = Run({"export", "--replace", file.string()}, options);
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_THAT(run.err, HasSubstr("could not save " + file.string()));
  EXPECT_EQ(ReadBytes(file), text);
}

// Owner, group, permission bits, an extended attribute and an access ACL.
TEST_F(ExportReplaceTest, KeepsTheMetadataThatThePlainExportKeeps) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file away needs a privileged test";
  struct {
    std::uint32_t version = 2;
    struct {
      std::uint16_t tag, perm;
      std::uint32_t id;
    } entries[5] = {
        {0x01, 6, ~0u}, {0x02, 4, 4321}, {0x04, 4, ~0u}, {0x10, 4, ~0u}, {0x20, 0, ~0u}};
  } acl;
  for (const ExportWay& way : kExportWays) {
    SCOPED_TRACE(way.name);
    const fs::path file = dir_ / "host.xml";
    fs::remove(file);
    fs::copy_file(fs::path(MAVRELON_EXAMPLES_DIR) / "quorvane_configuration.xml", file);
    ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    if (::setxattr(file.c_str(), "user.tag", "k", 1, 0) != 0)
      GTEST_SKIP() << "the file system takes no user attributes";
    const bool has_acl =
        ::setxattr(file.c_str(), "system.posix_acl_access", &acl, sizeof acl, 0) == 0;
    ToolRun run = Run(ExportArguments(way, file));
    ASSERT_EQ(run.status, 0) << run.err;
    struct stat info;
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    char value[8] = {};
    EXPECT_EQ(::getxattr(file.c_str(), "user.tag", value, sizeof value), 1);
    EXPECT_STREQ(value, "k");
    if (has_acl) {
      decltype(acl) copied;
      ASSERT_EQ(::getxattr(file.c_str(), "system.posix_acl_access", &copied, sizeof copied),
                static_cast<ssize_t>(sizeof acl));
      EXPECT_EQ(std::memcmp(&copied, &acl, sizeof acl), 0);
    }
    EXPECT_EQ(CountSections(ReadBytes(file)), 1);
  }
}

// In a folder that everyone may write, a file that its owner keeps
// read-only for others is not replaced by another user.
TEST_F(ExportReplaceTest, AFileThatTheUserMayNotWriteIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "another user needs a privileged test";
  Set({"max_disk_cache_size_mb=5"});
  ASSERT_EQ(::chmod(store().c_str(), 0644), 0);
  for (const fs::path& folder : {dir_.path(), temp()}) ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
  const std::string text = ReadBytes(Example("quorvane_configuration.xml"));
  const fs::path file = dir_ / "quorvane_configuration.xml";
  ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  ToolOptions options;
  options.user = 4242;
  for (const ExportWay& way : kExportWays) {
    SCOPED_TRACE(way.name);
    ToolRun run = Run(ExportArguments(way, file), options);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(ReadBytes(file), text);
    struct stat info;
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 0u);
  }
}

// Beside the file, --replace makes no name of its own: only the one that the
// module's replacement gives its new file on the way to the rename, as a
// plain export does. A name of the tool's there would be one that another
// user of the folder could plant a link at.
TEST_F(ExportReplaceTest, MakesNoNameBesideTheFileButTheReplacementsOwn) {
  const fs::path file = Example("quorvane_configuration.xml");
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, dir_.path().c_str(), IN_CREATE | IN_MOVED_TO), 0);
  ToolRun run = Run({"export", "--replace", file.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> made;
  alignas(inotify_event) char buffer[16384];
  for (ssize_t length; (length = ::read(watch, buffer, sizeof buffer)) > 0;) {
    for (ssize_t at = 0; at < length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if (event->len > 0) made.emplace_back(event->name);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  ::close(watch);
  for (const std::string& name : made) {
    if (name == "output" || name == "QV_CONFIGD.log" || name.rfind("store.json", 0) == 0) continue;
    EXPECT_TRUE(name == file.filename() || name.rfind("." + file.filename().string() + ".", 0) == 0)
        << name;
  }
}

// An edit made while the export runs, after the load and before the rename,
// is the file's content now: the export refuses instead of putting its own
// over it, whether the editor replaced the file whole (sed -i) or wrote into
// it (>>, cat edited >), which keeps its inode.
TEST_F(ExportReplaceTest, AnEditMadeWhileItRunsIsKept) {
  const std::string edited = "<quorvane_configuration><edited/></quorvane_configuration>\n";
  struct Edit {
    const char* label;
    void (*make)(const fs::path& file, const fs::path& scratch, const std::string& edited);
  } edits[] = {
      {"replaced whole",
       [](const fs::path& file, const fs::path& scratch, const std::string& text) {
         testing_support::WriteBytes(scratch, text);
         fs::rename(scratch, file);
       }},
      {"appended to",
       [](const fs::path& file, const fs::path&, const std::string&) {
         const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
         const char line[] = "<!-- APPENDED -->\n";
         if (fd < 0 || ::write(fd, line, sizeof line - 1) != sizeof line - 1) ADD_FAILURE();
         if (fd >= 0) ::close(fd);
       }},
      {"rewritten in place",
       [](const fs::path& file, const fs::path&, const std::string& text) {
         testing_support::WriteBytes(file, text);  // truncates, keeps the inode
       }},
  };
  for (const bool replace : {true, false}) {
    for (const Edit& edit : edits) {
      SCOPED_TRACE(std::string(replace ? "export --replace, " : "export, ") + edit.label);
      fs::remove(dir_ / "quorvane_configuration.xml");
      const fs::path file = Example("quorvane_configuration.xml");
      const std::string original = ReadBytes(file);
      std::vector<std::string> arguments = {"export", file.string()};
      if (replace) arguments.insert(arguments.begin() + 1, "--replace");
      bool made = false;
      TracedRun traced =
          RunTraced(arguments, Environment(), dir_ / "output", [&](int, const SystemCall& call) {
            // The first sync comes after the load: the scratch copy's, or the
            // plain export's new file's, before it is named.
            if (call.number == SYS_fsync && !made) {
              edit.make(file, dir_ / "edit.tmp", edited);
              made = true;
            }
            return false;
          });
      ASSERT_TRUE(made);
      EXPECT_EQ(traced.run.status, 2) << traced.run.err;
      const std::string now = ReadBytes(file);
      if (std::string(edit.label) == "appended to") {
        EXPECT_EQ(now, original + "<!-- APPENDED -->\n");
      } else {
        EXPECT_EQ(now, edited);
      }
      std::vector<std::string> left;
      for (const std::string& name : dir_.Entries())
        if (name.rfind("." + file.filename().string(), 0) == 0) left.push_back(name);
      EXPECT_TRUE(left.empty()) << left.front();
    }
  }
}

// A run killed in its commit, after the new file has its name and before the
// rename, leaves that file under ".NAME.<number>"; the next export of the
// file removes it.
TEST_F(ExportReplaceTest, WhatAKilledCommitLeftIsRemovedByTheNextExport) {
  const fs::path file = Example("quorvane_configuration.xml");
  const std::vector<std::string> before = dir_.Entries();
  int last_rename = -1;
  ASSERT_EQ(RunTraced({"export", file.string()}, Environment(), dir_ / "output",
                      [&](int index, const SystemCall& call) {
                        if (call.number == SYS_renameat || call.number == SYS_renameat2)
                          last_rename = index;
                        return false;
                      })
                .run.status,
            0);
  ASSERT_GE(last_rename, 0);
  const std::string prefix = "." + file.filename().string() + ".";
  auto leftovers = [&] {
    std::vector<std::string> names;
    for (const std::string& name : dir_.Entries())
      if (name.rfind(prefix, 0) == 0) names.push_back(name);
    return names;
  };
  // The second killed run removes what the first left before it leaves its
  // own. The first one's is held open, so that its inode number cannot pass
  // to the second's.
  int held = -1;
  for (int run = 0; run < 2; ++run) {
    const TracedRun killed =
        RunTraced({"export", file.string()}, Environment(), dir_ / "output",
                  [&](int index, const SystemCall&) { return index == last_rename; });
    ASSERT_EQ(killed.run.signal, SIGKILL);
    const std::vector<std::string> now = leftovers();
    ASSERT_EQ(now.size(), 1u);
    if (held < 0) held = ::open((dir_ / now.front()).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
  }
  struct stat first;
  ASSERT_EQ(::fstat(held, &first), 0);
  ::close(held);
  EXPECT_EQ(first.st_nlink, 0u) << "the first run's file is still there";
  ASSERT_EQ(Run({"export", file.string()}).status, 0);
  std::vector<std::string> after = dir_.Entries();
  for (const std::string& name : after) EXPECT_NE(name.rfind(prefix, 0), 0u) << name;
  EXPECT_EQ(after, before);
}

// A file that appears under the name while an export makes it new is kept:
// the export refuses instead of putting its own over it.
TEST_F(ExportReplaceTest, AFileThatAppearsWhileANewOneIsMadeIsKept) {
  const fs::path file = dir_ / "new.xml";
  const std::string appeared = "<quorvane_configuration><other/></quorvane_configuration>\n";
  for (const ExportWay& way : kExportWays) {
    SCOPED_TRACE(way.name);
    fs::remove(file);
    bool made = false;
    TracedRun traced = RunTraced(ExportArguments(way, file), Environment(), dir_ / "output",
                                 [&](int, const SystemCall& call) {
                                   if (call.number == SYS_fsync && !made) {
                                     testing_support::WriteBytes(file, appeared);
                                     made = true;
                                   }
                                   return false;
                                 });
    ASSERT_TRUE(made);
    EXPECT_EQ(traced.run.status, 2) << traced.run.err;
    EXPECT_EQ(ReadBytes(file), appeared);
  }
}

// Held under the writers' lock: --replace waits for another writer of the
// file, then exports over what that writer left.
TEST_F(ExportReplaceTest, WaitsForAnotherWriterAndStartsFromItsFile) {
  const fs::path file = Example("quorvane_configuration.xml");
  const int held = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  StartedTool started =
      StartTool({"export", "--replace", file.string()}, Environment(), dir_ / "output");
  // The tool's attempts never block, so no waiter shows in /proc/locks; it
  // comes to the lock well within this and waits far longer.
  ::usleep(1500000);
  const std::string edited =
      "<quorvane_configuration><edited/><wan_optimization/></quorvane_configuration>\n";
  testing_support::WriteBytes(dir_ / "edit.tmp", edited);
  fs::rename(dir_ / "edit.tmp", file);
  ::close(held);
  ToolRun run = started.Wait();
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string text = ReadBytes(file);
  // A tool that had not waited would have saved first, and the edit, put in
  // place after it, would stand as it was written.
  EXPECT_NE(text, edited);
  EXPECT_THAT(text, HasSubstr("<edited />"));
  EXPECT_EQ(CountSections(text), 1);
}

}  // namespace
}  // namespace tools_test
