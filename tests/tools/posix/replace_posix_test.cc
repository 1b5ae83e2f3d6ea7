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

// An edit made while the export runs (sed -i replaces the file whole) is the
// file's content now: the export refuses instead of putting its own over it.
TEST_F(ExportReplaceTest, AnEditMadeWhileItRunsIsKept) {
  const fs::path file = Example("quorvane_configuration.xml");
  const std::string edited = "<quorvane_configuration><edited/></quorvane_configuration>\n";
  bool made = false;
  TracedRun traced = RunTraced({"export", "--replace", file.string()}, Environment(),
                               dir_ / "output", [&](int, const SystemCall& call) {
                                 if (call.number == SYS_fsync && !made) {
                                   // The first sync is the scratch copy's, after the load.
                                   testing_support::WriteBytes(dir_ / "edit.tmp", edited);
                                   fs::rename(dir_ / "edit.tmp", file);
                                   made = true;
                                 }
                                 return false;
                               });
  ASSERT_TRUE(made);
  EXPECT_EQ(traced.run.status, 2) << traced.run.err;
  EXPECT_EQ(ReadBytes(file), edited);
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
  // Bounded: the tool must come to wait on the lock of this very file (the
  // machine's other locks are listed too).
  struct stat info;
  ASSERT_EQ(::fstat(held, &info), 0);
  const std::string inode = ":" + std::to_string(info.st_ino) + " ";
  bool waiting = false;
  for (int poll = 0; poll < 2000 && !waiting; ++poll) {
    const std::string locks = ReadBytes("/proc/locks");
    for (std::size_t at = locks.find("-> FLOCK"); at != std::string::npos && !waiting;
         at = locks.find("-> FLOCK", at + 1))
      waiting = locks.substr(at, locks.find('\n', at) - at).find(inode) != std::string::npos;
    if (!waiting) ::usleep(10000);
  }
  const std::string edited =
      "<quorvane_configuration><edited/><wan_optimization/></quorvane_configuration>\n";
  testing_support::WriteBytes(dir_ / "edit.tmp", edited);
  fs::rename(dir_ / "edit.tmp", file);
  ::close(held);
  ToolRun run = started.Wait();
  EXPECT_TRUE(waiting);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string text = ReadBytes(file);
  EXPECT_THAT(text, HasSubstr("<edited />"));
  EXPECT_EQ(CountSections(text), 1);
}

}  // namespace
}  // namespace tools_test
