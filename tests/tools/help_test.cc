// --help fits the width it is given: 80 columns off a terminal; the list of
// commands says each in its first sentence, help COMMAND says all of it.

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "help_width.h"
#include "tool_fixture.h"

namespace tools_test {
namespace {

using ::testing::HasSubstr;

const char* const kCommands[] = {"export", "import", "temp-import", "check", "get",
                                 "show",   "set",    "undo",        "help"};

using HelpLayoutTest = ToolTest;

TEST_F(HelpLayoutTest, OffATerminalEveryLineFitsEightyColumns) {
  std::vector<std::vector<std::string>> runs = {{"--help"}};
  for (const char* command : kCommands) runs.push_back({"help", command});
  for (const std::vector<std::string>& arguments : runs) {
    SCOPED_TRACE(arguments.back());
    ToolRun run = Run(arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_LE(WidestLine(run.out), 80u) << run.out;
    EXPECT_GT(WidestLine(run.out), 70u) << run.out;
  }
}

// The summary in the list is where the command's own help begins; the rest
// of its description is there.
TEST_F(HelpLayoutTest, TheListSaysTheFirstSentenceAndHelpCommandTheWhole) {
  const std::string list = Run({"--help"}).out;
  struct Case {
    const char* command;
    const char* summary;  // the list's, joined
    const char* rest;     // only in help COMMAND
  };
  const Case cases[] = {
      {"set", "Change stored settings.", "and the backup for undo stays."},
      {"import",
       "Apply the wan_optimization section of FILE to the settings store (ImportFromXml).",
       "a summary that says what happened to the store."},
      {"get", "Print one stored value, in the form that set takes back byte for byte",
       "leaves a default a default."},
      {"show",
       "Print the stored settings and installed components (protocol flags: http 1, cifs 2, "
       "mapi 4, ftp 8).",
       ""},
  };
  const std::string joined_list = Joined(list);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const std::string own = Joined(Run({"help", c.command}).out);
    EXPECT_THAT(joined_list, HasSubstr(std::string(c.command) + " " + c.summary + " "));
    EXPECT_THAT(own, HasSubstr(c.summary));
    EXPECT_THAT(own, HasSubstr(c.rest));
    if (*c.rest != '\0') {
      EXPECT_THAT(joined_list, ::testing::Not(HasSubstr(c.rest)));
    }
  }
  // At most three lines a command.
  std::istringstream lines(list.substr(list.find("Subcommands:")));
  int longest = 0, lines_of_this = 0;
  for (std::string line; std::getline(lines, line) && !line.empty();) {
    lines_of_this = line.rfind("   ", 0) == 0 ? lines_of_this + 1 : 1;
    longest = std::max(longest, lines_of_this);
  }
  EXPECT_LE(longest, 3) << list;
}

}  // namespace
}  // namespace tools_test
