// --json on every command, export --replace, get, and "-" for a file.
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
using ::testing::StartsWith;
using testing_support::ReadBytes;

int CountSections(const std::string& text) {
  int count = 0;
  for (std::string::size_type at = text.find("<wan_optimization>"); at != std::string::npos;
       at = text.find("<wan_optimization>", at + 1)) {
    ++count;
  }
  return count;
}

using JsonTest = ToolTest;

TEST_F(JsonTest, EveryCommandGivesOneObjectWithItsFields) {
  fs::path bad = Example("wan_optimization_bad_values.xml");
  fs::path host = Example("quorvane_configuration.xml");
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::vector<const char*> fields;
  };
  const Case cases[] = {
      {{"check", bad.string()}, 3, {"findings", "loaded"}},
      {{"import", "--dry-run", bad.string()},
       3,
       {"findings", "changes", "warnings", "module_result", "last_error", "log"}},
      {{"export", host.string()}, 0, {"module_result", "last_error", "changed"}},
      {{"export", "--replace", host.string()}, 0, {"module_result", "removed_sections"}},
      {{"import", bad.string()}, 3, {"changes", "warnings", "module_result", "settings"}},
      {{"temp-import", bad.string()}, 0, {"module_result", "log"}},
      {{"set", "max_disk_cache_size_mb=7"}, 0, {"changes", "changed", "settings"}},
      {{"get", "max_disk_cache_size_mb"}, 0, {"key", "value"}},
      {{"set", "enabled=maybe"}, 1, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = c.arguments;
    arguments.emplace_back("--json");
    SCOPED_TRACE(arguments[0] + " " + arguments[1]);
    ToolRun run = Run(arguments);
    EXPECT_EQ(run.status, c.status) << run.err;
    nlohmann::json out = Json(run);
    EXPECT_EQ(out["status"], c.status);
    EXPECT_EQ(out["ok"], c.status == 0);
    EXPECT_TRUE(out["errors"].is_array());
    for (const char* field : c.fields) EXPECT_TRUE(out.contains(field)) << field;
  }
}

TEST_F(JsonTest, ImportGivesTheWarningsTakenApartAndTheChanges) {
  Set({"enabled=1", "protocols=all", "max_disk_cache_size_mb=1", "database_path=/db"});
  ToolRun run = Run({"import", "--json", Example("wan_optimization_bad_values.xml").string()});
  EXPECT_EQ(run.status, 3) << run.err;
  nlohmann::json out = Json(run);
  EXPECT_EQ(out["module_result"], 0);
  EXPECT_EQ(out["last_error"], 87);
  EXPECT_EQ(out["changed"], true);
  ASSERT_EQ(out["warnings"].size(), 3u);
  EXPECT_EQ(out["warnings"][1]["path"], "\\quorvane_configuration\\wan_optimization\\support_mapi");
  EXPECT_EQ(out["warnings"][1]["value"], "on");
  EXPECT_EQ(out["warnings"][2]["value"], "");
  EXPECT_EQ(out["changes"][0], nlohmann::json({{"key", "enabled"}, {"old", 1}, {"new", 0}}));
  EXPECT_EQ(out["settings"]["max_disk_cache_size_mb"], 2048);
}

TEST_F(JsonTest, SetOfTheStoredValueReportsNoChange) {
  Set({"max_disk_cache_size_mb=5"});
  nlohmann::json out = Json(Run({"set", "--json", "max_disk_cache_size_mb=5"}));
  EXPECT_EQ(out["changed"], false);
  EXPECT_EQ(out["changes"], nlohmann::json::array());
}

using ExportReplaceTest = ToolTest;

TEST_F(ExportReplaceTest, TwiceLeavesOneSectionWithTheStoredValues) {
  fs::path file = Example("quorvane_configuration.xml");
  ASSERT_EQ(Run({"export", file.string()}).status, 0);
  ToolRun plain = Run({"export", file.string()});
  EXPECT_THAT(plain.err, HasSubstr("--replace"));
  ASSERT_EQ(CountSections(ReadBytes(file)), 2);

  Set({"max_disk_cache_size_mb=77"});
  for (int i = 0; i < 2; ++i) {
    ToolRun run = Run({"export", "--replace", file.string()});
    ASSERT_EQ(run.status, 0) << run.err;
  }
  std::string text = ReadBytes(file);
  EXPECT_EQ(CountSections(text), 1);
  EXPECT_THAT(text, HasSubstr("<max_disk_cache_size_mb>77</max_disk_cache_size_mb>"));
  EXPECT_THAT(text, HasSubstr("<proxy host=\"proxy.branch.example\" port=\"8080\" />"));
  EXPECT_EQ(Run({"check", file.string()}).status, 0);
  std::vector<fs::path> left;
  for (const auto& entry : fs::directory_iterator(dir_.path())) left.push_back(entry.path());
  for (const fs::path& p : left)
    EXPECT_THAT(p.filename().string(), Not(HasSubstr("quorvane-config-")));
}

TEST_F(ExportReplaceTest, AFailureLeavesTheFileByteIdentical) {
  fs::path file = Example("quorvane_configuration.xml");
  ASSERT_EQ(Run({"export", file.string()}).status, 0);
  std::string exported = ReadBytes(file);
  fs::path broken = ConfigFile("broken.xml", exported.substr(0, exported.size() - 10));
  std::string broken_before = ReadBytes(broken);
  EXPECT_EQ(Run({"export", "--replace", broken.string()}).status, 2);
  EXPECT_EQ(ReadBytes(broken), broken_before);

  testing_support::WriteBytes(store(), "{not json");
  EXPECT_EQ(Run({"export", "--replace", file.string()}).status, 2);
  EXPECT_EQ(ReadBytes(file), exported);
}

// --replace keeps every promise of the plain export: the same files refused
// byte for byte, the same metadata kept, the same writes refused.
struct ExportWay {
  const char* name;
  std::vector<std::string> flags;
};
const ExportWay kExportWays[] = {{"export", {}}, {"export --replace", {"--replace"}}};

std::vector<std::string> ExportArguments(const ExportWay& way, const fs::path& file) {
  std::vector<std::string> arguments = {"export"};
  arguments.insert(arguments.end(), way.flags.begin(), way.flags.end());
  arguments.push_back(file.string());
  return arguments;
}

TEST_F(ExportReplaceTest, RefusesWhatThePlainExportRefusesAndLeavesTheBytes) {
  struct Case {
    const char* name;
    const char* text;
  };
  const Case cases[] = {
      {"a reference that the parser reads as another character",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quorvane_configuration>\n"
       "<note>&#xFEFF;hello</note>\n<wan_optimization/>\n</quorvane_configuration>\n"},
      {"text after the root",
       "<quorvane_configuration><wan_optimization/></quorvane_configuration>trailing"},
      {"not well formed", "<quorvane_configuration><wan_optimization></quorvane_configuration>"},
  };
  for (const Case& c : cases) {
    for (const ExportWay& way : kExportWays) {
      SCOPED_TRACE(std::string(way.name) + ": " + c.name);
      const fs::path file = ConfigFile("host.xml", c.text);
      const std::vector<std::string> before = dir_.Entries();
      ToolRun run = Run(ExportArguments(way, file));
      EXPECT_EQ(run.status, 2) << run.err;
      EXPECT_THAT(run.err, HasSubstr("unchanged"));
      EXPECT_EQ(ReadBytes(file), c.text);
      EXPECT_EQ(dir_.Entries(), before);
    }
  }
}

TEST_F(ExportReplaceTest, AFileThatIsTheSectionAloneComesOutWithOneSection) {
  const fs::path file =
      ConfigFile("alone.xml", "<wan_optimization><enabled>1</enabled></wan_optimization>");
  Set({"max_disk_cache_size_mb=77"});
  ToolRun run = Run({"export", "--replace", file.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string text = ReadBytes(file);
  EXPECT_EQ(CountSections(text), 1) << text;
  EXPECT_THAT(text, HasSubstr("<max_disk_cache_size_mb>77</max_disk_cache_size_mb>"));
}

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
                               dir_ / "output", [&](int, long call) {
                                 if (call == SYS_fsync && !made) {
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

using StandardStreamTest = ToolTest;

TEST_F(StandardStreamTest, ImportAndDryRunReadStandardInput) {
  std::string bad = ReadBytes(Example("wan_optimization_bad_values.xml"));
  ToolRun dry = RunWithInput({"import", "--dry-run", "--json", "-"}, bad);
  EXPECT_EQ(dry.status, 3) << dry.err;
  EXPECT_EQ(Json(dry)["warnings"].size(), 3u);
  EXPECT_FALSE(fs::exists(store()));

  ToolRun imported = RunWithInput({"import", "-"}, bad);
  EXPECT_EQ(imported.status, 3) << imported.err;
  EXPECT_THAT(imported.err, HasSubstr("imported the wan_optimization section of <stdin>"));
  EXPECT_EQ(Show()["max_disk_cache_size_mb"], 2048);
  EXPECT_FALSE(fs::exists(fs::current_path() / "-"));
}

TEST_F(StandardStreamTest, ExportWritesToStandardOutput) {
  Set({"max_disk_cache_size_mb=31"});
  ToolRun alone = Run({"export", "-"});
  ASSERT_EQ(alone.status, 0) << alone.err;
  // The file's bytes, as export writes them (CR LF on Windows).
  EXPECT_THAT(alone.out, StartsWith(testing_support::AsTextFile("<wan_optimization>\n")));
  EXPECT_THAT(alone.out, HasSubstr("<max_disk_cache_size_mb>31<"));

  fs::path host = Example("quorvane_configuration.xml");
  std::string host_before = ReadBytes(host);
  ToolRun into = Run({"export", "--into", host.string(), "-"});
  ASSERT_EQ(into.status, 0) << into.err;
  EXPECT_EQ(ReadBytes(host), host_before);
  EXPECT_EQ(CountSections(into.out), 1);
  EXPECT_THAT(into.out, Not(HasSubstr("\r\r"))) << "line ends were converted twice";
  // What came out imports like the file would have.
  EXPECT_EQ(RunWithInput({"check", "-"}, into.out).status, 0);
  EXPECT_FALSE(fs::exists(fs::current_path() / "-"));
  EXPECT_FALSE(fs::exists(dir_.path() / "-"));
}

// Standard input is read as bytes: a Ctrl-Z (0x1A), which ends a text-mode
// stream on Windows, is a character like another inside a comment.
TEST_F(StandardStreamTest, InputIsReadAsTheFileWouldBe) {
  const std::string text = ReadBytes(Example("wan_optimization_bad_values.xml"));
  const std::string with_control = text.substr(0, text.find("<wan_optimization>")) +
                                   "<!-- a \x1a b -->\n" +
                                   text.substr(text.find("<wan_optimization>"));
  const fs::path file = ConfigFile("control.xml", with_control);
  ToolRun checked_file = Run({"check", file.string()});
  ToolRun checked_input = RunWithInput({"check", "-"}, with_control);
  EXPECT_EQ(checked_input.status, checked_file.status) << checked_input.out << checked_input.err;
  EXPECT_THAT(checked_input.out, Not(HasSubstr("not well-formed")));

  ToolRun dry = RunWithInput({"import", "--dry-run", "--json", "-"}, with_control);
  EXPECT_EQ(dry.status, 3) << dry.err;
  EXPECT_EQ(Json(dry)["warnings"].size(), 3u);
  ToolRun imported = RunWithInput({"import", "-"}, with_control);
  EXPECT_EQ(imported.status, 3) << imported.err;
  EXPECT_EQ(Show()["max_disk_cache_size_mb"], 2048);
}

using MessagesTest = ToolTest;

TEST_F(MessagesTest, UsageErrorsNameTheNearestCommandOrOption) {
  struct Case {
    std::vector<std::string> arguments;
    const char* says;
  };
  const Case cases[] = {
      {{"shwo"}, "quorvane-config: unknown command 'shwo'; did you mean 'show'?"},
      {{"show", "--jsno"}, "quorvane-config: unknown option '--jsno'; did you mean '--json'?"},
      {{"help", "imprt"}, "quorvane-config: unknown command 'imprt'; did you mean 'import'?"},
      {{"import"}, "quorvane-config: FILE is required"},
  };
  for (const Case& c : cases) {
    ToolRun run = Run(c.arguments);
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr(c.says));
    std::string::size_type start = 0;
    while (start < run.err.size()) {
      EXPECT_THAT(run.err.substr(start), StartsWith("quorvane-config: "));
      start = run.err.find('\n', start) + 1;
      if (start == 0) break;
    }
  }
}

TEST_F(MessagesTest, HelpAndHelpCommand) {
  ToolRun all = Run({"help"});
  EXPECT_EQ(all.status, 0);
  EXPECT_EQ(all.out, Run({"--help"}).out);
  ToolRun check = Run({"help", "check"});
  EXPECT_EQ(check.status, 0);
  EXPECT_EQ(check.out, Run({"check", "--help"}).out);
}

}  // namespace
}  // namespace tools_test

namespace tools_test {
namespace {

using ShowDefaultsTest = ToolTest;

TEST_F(ShowDefaultsTest, MarksTheValuesThatTheStoreDoesNotHold) {
  EXPECT_EQ(Show()["defaults"], nlohmann::json({"components", "database_path", "enabled",
                                                "max_disk_cache_size_mb", "protocols"}));
  EXPECT_THAT(Run({"show"}).out, HasSubstr("max_disk_cache_size_mb  1024  (host default)\n"));

  // set stores only the keys it is given; the others keep their defaults.
  Set({"max_disk_cache_size_mb=9", "components=8"});
  EXPECT_EQ(Show()["defaults"], nlohmann::json({"database_path", "enabled", "protocols"}));
  std::string text = Run({"show"}).out;
  EXPECT_THAT(text, HasSubstr("max_disk_cache_size_mb  9\n"));
  EXPECT_THAT(text, HasSubstr("(host default)\ncomponents"));
}

}  // namespace
}  // namespace tools_test

namespace tools_test {
namespace {

using UndoTest = ToolTest;

TEST_F(UndoTest, ImportThenUndoLeavesTheStoreByteIdentical) {
  Set({"max_disk_cache_size_mb=5", "database_path=/db"});
  std::string before = ReadBytes(store());
  fs::path bad = Example("wan_optimization_bad_values.xml");
  ASSERT_EQ(Run({"import", bad.string()}).status, 3);
  std::string imported = ReadBytes(store());
  ASSERT_NE(imported, before);

  ToolRun dry = Run({"undo", "--dry-run", "--json"});
  EXPECT_EQ(dry.status, 0) << dry.err;
  EXPECT_EQ(Json(dry)["changes"][2],
            nlohmann::json({{"key", "max_disk_cache_size_mb"}, {"old", 2048}, {"new", 5}}));
  EXPECT_EQ(ReadBytes(store()), imported);

  ToolRun undo = Run({"undo"});
  EXPECT_EQ(undo.status, 0) << undo.err;
  EXPECT_THAT(undo.out, HasSubstr("max_disk_cache_size_mb: 2048 \u2192 5\n"));
  EXPECT_EQ(ReadBytes(store()), before);
  // A second undo takes the first back.
  EXPECT_EQ(Run({"undo"}).status, 0);
  EXPECT_EQ(ReadBytes(store()), imported);
}

TEST_F(UndoTest, UndoOfTheFirstChangeRemovesTheStoreAgain) {
  EXPECT_EQ(Run({"undo"}).status, 2);
  Set({"enabled=0"});
  ASSERT_TRUE(fs::exists(store()));
  EXPECT_EQ(Run({"undo"}).status, 0);
  EXPECT_FALSE(fs::exists(store()));
}

}  // namespace
}  // namespace tools_test
