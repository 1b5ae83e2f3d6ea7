// Paths reach the module and the store byte for byte: a name that is not
// UTF-8, given as an argument, an option or in the environment, is that file
// and no other; a location that is set but empty is an error, never the
// default.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tool_fixture.h"

namespace tools_test {
namespace {

using testing_support::ReadBytes;
using testing_support::WriteBytes;

// What a byte that is not UTF-8 turned into before: U+FFFD.
const char kReplaced[] = "\xEF\xBF\xBD";

std::string Section(int size) {
  return "<quorvane_configuration><wan_optimization><max_disk_cache_size_mb>" +
         std::to_string(size) + "</max_disk_cache_size_mb></wan_optimization>" +
         "</quorvane_configuration>\n";
}

class PathsTest : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    fs::create_directory(home());
  }

  fs::path home() const { return dir_ / "home"; }
  fs::path default_store() const { return home() / ".config" / "quorvane" / "settings.json"; }

  // The fixture's store, log and temporary folder, a home of this test's own,
  // and changes: an empty value sets the variable to "", kUnset removes it.
  static constexpr const char* kUnset = "<unset>";
  std::map<std::string, std::string> Env(const std::map<std::string, std::string>& changes) const {
    std::map<std::string, std::string> env = Environment();
    env["HOME"] = home().string();
    env["XDG_CONFIG_HOME"] = (home() / ".config").string();
    for (const auto& [name, value] : changes) {
      if (value == kUnset)
        env.erase(name);
      else
        env[name] = value;
    }
    return env;
  }

  ToolRun RunWith(const std::vector<std::string>& arguments,
                  const std::map<std::string, std::string>& changes) const {
    return RunTool(arguments, Env(changes), dir_ / "output");
  }

  std::string Get(const std::map<std::string, std::string>& changes) const {
    ToolRun run = RunWith({"get", "max_disk_cache_size_mb"}, changes);
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
  }

  // No name anywhere under the test's folder holds what a replaced byte
  // becomes, and nothing was made in the home folder.
  void ExpectNoStrayFile() const {
    for (const auto& entry : fs::recursive_directory_iterator(dir_.path()))
      EXPECT_EQ(entry.path().filename().native().find(kReplaced), std::string::npos)
          << entry.path();
    EXPECT_TRUE(fs::is_empty(home()));
  }
};

TEST_F(PathsTest, FileCommandsActOnTheFileThatTheArgumentNames) {
  const fs::path file = ConfigFile("caf\xE9.xml", Section(777));
  // Where the byte would have been replaced, a file the commands must not read.
  const fs::path stray = ConfigFile(std::string("caf") + kReplaced + ".xml", Section(111));
  const std::string stray_bytes = ReadBytes(stray);

  ToolRun check = Run({"check", file.string()});
  EXPECT_EQ(check.status, 0) << check.err;
  ToolRun dry_run = Run({"import", "--dry-run", file.string()});
  EXPECT_EQ(dry_run.status, 0) << dry_run.err;
  EXPECT_NE(dry_run.out.find("777"), std::string::npos) << dry_run.out;
  ToolRun temp_import = Run({"temp-import", file.string()});
  EXPECT_EQ(temp_import.status, 0) << temp_import.err;
  ToolRun import = Run({"import", file.string()});
  EXPECT_EQ(import.status, 0) << import.err;
  EXPECT_EQ(Get({}), "777\n");

  Set({"max_disk_cache_size_mb=5"});
  for (const std::vector<std::string>& exporting :
       {std::vector<std::string>{"export", file.string()},
        std::vector<std::string>{"export", "--replace", file.string()}}) {
    ToolRun run = Run(exporting);
    EXPECT_EQ(run.status, 0) << exporting[1] << ": " << run.err;
  }
  const std::string exported = ReadBytes(file);
  EXPECT_NE(exported.find("<max_disk_cache_size_mb>5</max_disk_cache_size_mb>"), std::string::npos)
      << exported;
  EXPECT_EQ(exported.find("777"), std::string::npos) << exported;  // one section, replaced
  EXPECT_EQ(ReadBytes(stray), stray_bytes);
  fs::remove(stray);
  ExpectNoStrayFile();
}

TEST_F(PathsTest, StoreNamedThroughTheOptionOrTheEnvironmentIsThatFile) {
  const fs::path by_option = dir_ / "s\xE9.json", by_variable = dir_ / "t\xE9.json";
  ToolRun set = RunWith({"--store", by_option.string(), "set", "max_disk_cache_size_mb=5"}, {});
  ASSERT_EQ(set.status, 0) << set.err;
  EXPECT_NE(set.err.find("stored 1 setting in " + by_option.string()), std::string::npos)
      << set.err;
  EXPECT_EQ(Get({{"TARNEXA_STORE", by_option.string()}}), "5\n");

  const std::map<std::string, std::string> env = {{"TARNEXA_STORE", by_variable.string()}};
  for (const char* assignment : {"max_disk_cache_size_mb=6", "max_disk_cache_size_mb=7"}) {
    ToolRun run = RunWith({"set", assignment}, env);
    ASSERT_EQ(run.status, 0) << run.err;
  }
  ToolRun undo = RunWith({"undo"}, env);
  EXPECT_EQ(undo.status, 0) << undo.err;
  EXPECT_EQ(Get(env), "6\n");
  ToolRun import = RunWith({"import", ConfigFile("host.xml", Section(888)).string()}, env);
  EXPECT_EQ(import.status, 0) << import.err;
  EXPECT_EQ(Get(env), "888\n");

  EXPECT_TRUE(fs::is_regular_file(by_option));
  EXPECT_TRUE(fs::is_regular_file(by_variable));
  EXPECT_TRUE(fs::is_regular_file(dir_ / "t\xE9.json.undo"));
  EXPECT_FALSE(fs::exists(store()));
  ExpectNoStrayFile();
}

TEST_F(PathsTest, LogAndScratchFolderNamedByBytesAreThoseFolders) {
  const fs::path log = dir_ / "l\xE9.log", temporary = dir_ / "t\xE9mp";
  fs::create_directory(temporary);
  const std::string file = Example("wan_optimization_bad_values.xml").string();
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--log", log.string(), "import", file},
        std::vector<std::string>{"import", file}}) {
    fs::remove(log);
    ToolRun run =
        RunWith(arguments, {{"TARNEXA_LOG", log.string()}, {"TMPDIR", temporary.string()}});
    EXPECT_EQ(run.status, 3) << run.err;
    for (const char* warning : kBadValueWarnings)
      EXPECT_NE(run.err.find(warning), std::string::npos) << run.err;
    EXPECT_NE(ReadBytes(log).find(kBadValueWarnings[0]), std::string::npos);
  }
  ToolRun set = RunWith({"set", "max_disk_cache_size_mb=9"}, {{"TMPDIR", temporary.string()}});
  EXPECT_EQ(set.status, 0) << set.err;
  EXPECT_FALSE(fs::exists(this->log()));
  EXPECT_TRUE(fs::is_empty(temporary));
  ExpectNoStrayFile();
}

TEST_F(PathsTest, LocationSetButEmptyFailsAndTouchesNothing) {
  Set({"max_disk_cache_size_mb=5"});
  const std::string store_bytes = ReadBytes(store());
  const std::string file = ConfigFile("host.xml", Section(888)).string();
  const std::string file_bytes = ReadBytes(file);
  const std::vector<std::vector<std::string>> commands = {
      {"set", "max_disk_cache_size_mb=6"}, {"import", file}, {"export", file}, {"undo"}, {"show"},
      {"get", "max_disk_cache_size_mb"},   {"check", file}};
  for (const char* variable : {"TARNEXA_STORE", "TARNEXA_LOG"}) {
    for (const std::vector<std::string>& command : commands) {
      ToolRun run = RunWith(command, {{variable, ""}});
      EXPECT_EQ(run.status, 2) << variable << " " << command[0] << ": " << run.err;
      EXPECT_NE(run.err.find(variable), std::string::npos) << run.err;
    }
  }
  EXPECT_EQ(ReadBytes(store()), store_bytes);
  EXPECT_EQ(ReadBytes(file), file_bytes);
  EXPECT_FALSE(fs::exists(log()));
  ExpectNoStrayFile();

  // The option names a file, so the empty variable does not matter then.
  ToolRun set = RunWith({"--store", store().string(), "set", "max_disk_cache_size_mb=6"},
                        {{"TARNEXA_STORE", ""}});
  EXPECT_EQ(set.status, 0) << set.err;
  EXPECT_EQ(Get({}), "6\n");
}

}  // namespace
}  // namespace tools_test
