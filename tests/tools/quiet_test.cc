// --quiet: no line that says what was done, every error and warning kept.

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tool_fixture.h"

namespace tools_test {
namespace {

using ::testing::HasSubstr;

using QuietTest = ToolTest;

// The cases run in order on one store and one host file, so a row can depend on those above it.
// The first set stores 12, which makes the second a run with nothing to change, and undo then has
// a change to take back. The first export puts a section in host, --replace swaps it for another,
// and the last plain export adds a second: hence the warning about 2 sections.
TEST_F(QuietTest, SuccessIsSilentAndErrorsAndWarningsAreNot) {
  const fs::path host = Example("quorvane_configuration.xml");
  const fs::path bad = Example("wan_optimization_bad_values.xml");
  const fs::path other_root = ConfigFile("other.xml", "<x/>\n");
  struct Case {
    std::vector<std::string> arguments;
    // Warnings alone don't decide it: the two exports that warn still end with 0, while the import
    // of bad values ends with 3.
    int status;
    std::vector<std::string> says;  // empty: nothing on standard error
  };
  const Case cases[] = {
      {{"set", "max_disk_cache_size_mb=12"}, 0, {}},
      {{"set", "max_disk_cache_size_mb=12"}, 0, {}},  // unchanged
      {{"set", "--dry-run", "enabled=0"}, 0, {}},
      {{"undo"}, 0, {}},
      {{"undo", "--dry-run"}, 0, {}},
      {{"export", host.string()}, 0, {}},
      {{"export", "--replace", host.string()}, 0, {}},
      {{"export", (dir_.path() / "new.xml").string()}, 0, {}},
      {{"export", "-"}, 0, {}},
      {{"import", host.string()}, 0, {}},
      {{"import", "--dry-run", host.string()}, 0, {}},
      // What the module logged is kept.
      {{"temp-import", host.string()}, 0, {kNotFoundLine}},
      {{"check", host.string()}, 0, {}},
      {{"set", "enabled=maybe"}, 1, {"bad value for enabled"}},
      {{"import", (dir_.path() / "none.xml").string()}, 2, {"could not load"}},
      {{"import", bad.string()}, 3, {kBadValueWarnings[0], kBadValueWarnings[2]}},
      {{"export", other_root.string()}, 0, {"where an import does not apply it"}},
      {{"export", host.string()}, 0, {"the file now holds 2 wan_optimization sections"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = c.arguments;
    // Goes before the command, so {"undo"} runs as "-q undo".
    arguments.insert(arguments.begin(), "-q");
    std::string shown;
    for (const std::string& argument : arguments) shown += argument + " ";
    SCOPED_TRACE(shown);
    ToolRun run = Run(arguments);
    EXPECT_EQ(run.status, c.status) << run.err;
    // Needed apart from the loop below, which checks nothing when says is empty and would let
    // stray output pass.
    if (c.says.empty()) {
      EXPECT_EQ(run.err, "");
    }
    for (const std::string& line : c.says) EXPECT_THAT(run.err, HasSubstr(line));
  }
  // After the command, and spelt out, it is the same flag.
  ToolRun after = Run({"set", "enabled=1", "--quiet"});
  EXPECT_EQ(after.status, 0);
  EXPECT_EQ(after.err, "");
}

}  // namespace
}  // namespace tools_test
