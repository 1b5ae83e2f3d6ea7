// Windows names may hold a lone surrogate, which the UTF-8 that the tool holds
// its arguments in cannot: such an argument, or such a path in the
// environment, is refused before anything is done, and the file that U+FFFD in
// its place would name is never touched.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tool_fixture.h"

namespace tools_test {
namespace {

using ::testing::HasSubstr;
using testing_support::ReadBytes;
using testing_support::WriteBytes;

// U+D800 as the runner takes it (the bytes UTF-8 would give it), and the
// U+FFFD that a lossy conversion puts in its place.
constexpr char kLone[] = "\xED\xA0\x80";
constexpr char kReplaced[] = "\xEF\xBF\xBD";

class ExactArgumentsTest : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    Set({"max_disk_cache_size_mb=5"});
    // Where the replaced names lead: files that must stay as they are.
    WriteBytes(fs::u8path(Named("host", kReplaced, ".xml")),
               ReadBytes(Example("quorvane_configuration.xml")));
    WriteBytes(fs::u8path(Named("s", kReplaced, ".json")), ReadBytes(store()));
    WriteBytes(fs::u8path(Named("l", kReplaced, ".log")), "");
  }

  std::string Named(const char* stem, const char* mark, const char* extension) const {
    return dir_.path().u8string() + "\\" + stem + mark + extension;
  }

  // Every file in the test's folder (the tool's output aside) and its bytes.
  std::map<std::wstring, std::string> Files() const {
    std::map<std::wstring, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir_.path())) {
      if (entry.path().parent_path() == dir_ / "output") continue;
      files[entry.path().wstring()] = entry.is_regular_file() ? ReadBytes(entry.path()) : "";
    }
    return files;
  }

  void ExpectRefused(const ToolRun& run, const std::string& what) const {
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_THAT(run.err, HasSubstr(what));
    EXPECT_THAT(run.err, HasSubstr("\\uD800"));
    EXPECT_THAT(run.err, HasSubstr("holds a lone surrogate"));
    EXPECT_THAT(run.err, HasSubstr("nothing was done"));
  }
};

TEST_F(ExactArgumentsTest, AnArgumentWithALoneSurrogateIsRefused) {
  const std::string file = Named("host", kLone, ".xml");
  const std::string example = (dir_ / "quorvane_configuration.xml").u8string();
  const std::vector<std::vector<std::string>> commands = {
      {"export", file},
      {"export", "--replace", file},
      {"import", file},
      {"import", "--dry-run", file},
      {"temp-import", file},
      {"check", file},
      {"--store", Named("s", kLone, ".json"), "set", "max_disk_cache_size_mb=7"},
      {"--log", Named("l", kLone, ".log"), "import", example},
      {"set", std::string("database_path=C:\\wan") + kLone + ".db"},
  };
  const std::map<std::wstring, std::string> before = Files();
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(command.front() + " " + command[1]);
    const auto lone = std::find_if(command.begin(), command.end(), [](const std::string& a) {
      return a.find(kLone) != std::string::npos;
    });
    ExpectRefused(Run(command), "argument " + std::to_string(lone - command.begin() + 1));
    EXPECT_EQ(Files(), before);
  }
}

TEST_F(ExactArgumentsTest, APathInTheEnvironmentWithALoneSurrogateIsRefused) {
  const std::map<std::string, std::string> values = {
      {"TARNEXA_STORE", Named("s", kLone, ".json")},
      {"TARNEXA_LOG", Named("l", kLone, ".log")},
      {"TMPDIR", Named("t", kLone, "")},  // the runner's TMP and TEMP
      {"APPDATA", Named("a", kLone, "")},
  };
  const std::map<std::wstring, std::string> before = Files();
  for (const auto& [name, value] : values) {
    SCOPED_TRACE(name);
    std::map<std::string, std::string> environment = Environment();
    environment[name] = value;
    ExpectRefused(RunTool({"set", "max_disk_cache_size_mb=7"}, environment, dir_ / "output"),
                  "the variable " + (name == "TMPDIR" ? std::string("TMP") : name));
    EXPECT_EQ(Files(), before);
  }
}

// --json answers the refusal as every other run: one object, with the
// message among its errors.
TEST_F(ExactArgumentsTest, ARefusalWithJsonIsOneObject) {
  const std::string file = Named("host", kLone, ".xml");
  const struct {
    std::vector<std::string> arguments;
    const char* variable;  // set to a path with a lone surrogate, when not null
    const char* command;   // what the object names
    std::string what;
  } cases[] = {
      {{"export", file, "--json"}, nullptr, "export", "argument 2"},
      {{"export", "--replace", "--json", file}, nullptr, "export", "argument 4"},
      {{"--json", "import", file}, nullptr, "import", "argument 3"},
      {{"check", "--json", file}, nullptr, "check", "argument 3"},
      {{"set", "--json", "max_disk_cache_size_mb=7"},
       "TARNEXA_STORE",
       "set",
       "the variable TARNEXA_STORE"},
  };
  const std::map<std::wstring, std::string> before = Files();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what + " of " + c.command);
    std::map<std::string, std::string> environment = Environment();
    if (c.variable != nullptr) environment[c.variable] = Named("s", kLone, ".json");
    const ToolRun run = RunTool(c.arguments, environment, dir_ / "output");
    ExpectRefused(run, c.what);
    const nlohmann::json object = Json(run);
    ASSERT_TRUE(object.is_object()) << run.out;
    EXPECT_EQ(object.value("command", nlohmann::json()), c.command);
    EXPECT_EQ(object.value("status", -1), 2);
    EXPECT_EQ(object.value("ok", true), false);
    ASSERT_EQ(object.value("errors", nlohmann::json()).size(), 1u) << run.out;
    const std::string error = object["errors"][0].get<std::string>();
    EXPECT_THAT(error, HasSubstr(c.what));
    EXPECT_THAT(error, HasSubstr("\\uD800"));
    EXPECT_THAT(error, HasSubstr("holds a lone surrogate"));
    EXPECT_EQ(Files(), before);
  }
}

}  // namespace
}  // namespace tools_test
