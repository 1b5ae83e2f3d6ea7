// show, set, the global options and the command line itself: the tool and
// the real host library, without the module's work.
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tool_fixture.h"

namespace tools_test {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing_support::ReadBytes;
using testing_support::WriteBytes;

using ShowTest = ToolTest;

// No store exists here, so each value comes from the host's defaults. 15 is all four protocol
// bits, http 1 + cifs 2 + mapi 4 + ftp 8, and protocol_names lists them in that bit order.
TEST_F(ShowTest, JsonOfTheEmbeddedDefaultsParses) {
  nlohmann::json shown = Show();
  EXPECT_EQ(shown["enabled"], 1);
  EXPECT_EQ(shown["protocols"], 15);
  EXPECT_EQ(shown["protocol_names"], nlohmann::json({"http", "cifs", "mapi", "ftp"}));
  EXPECT_EQ(shown["max_disk_cache_size_mb"], 1024);
  EXPECT_TRUE(shown["database_path"].is_string());
  EXPECT_EQ(shown["components"], nlohmann::json({8}));
  EXPECT_EQ(shown["store"], store().string());
  // Reading must have no side effect: a store created by show would turn the host's defaults into
  // stored values.
  EXPECT_FALSE(fs::exists(store())) << "show wrote the store";
}

// Every key but max_disk_cache_size_mb is set, so that row alone carries the "(host default)"
// mark. An empty components list counts as stored and reads "(none)".
TEST_F(ShowTest, TextNamesTheProtocols) {
  Set({"enabled=0", "protocols=cifs,ftp", "database_path=D:\\wan cache\\wan.db", "components="});
  ToolRun run = Run({"show"});
  ASSERT_EQ(run.status, 0) << run.err;
  // The whole output is compared, so the layout is fixed too: values start in column 25, two
  // spaces after the longest key, max_disk_cache_size_mb with its 22 characters. cifs 2 + ftp 8
  // gives the 10.
  EXPECT_EQ(run.out,
            "enabled                 off (0)\n"
            "protocols               cifs, ftp (10)\n"
            "max_disk_cache_size_mb  1024  (host default)\n"
            "database_path           D:\\wan cache\\wan.db\n"
            "components              (none)\n"
            "store                   " +
                store().string() + "\n");
}

// Stored text cannot drive the terminal or forge a line; --json keeps it exact.
TEST_F(ShowTest, TextEscapesControlCharactersOfStoredText) {
  // The path mixes a terminal title sequence (ESC to BEL), a newline followed by a fake store row,
  // CR, tab, DEL, the two-byte control U+009B, the line separator U+2028 and, at the end, a plain
  // backslash and x.
  const std::string path =
      "\x1b]0;owned\x07/srv\nstore                   /forged\r\t\x7f\xc2\x9b|\xe2\x80\xa8|\\x";
  Set({"database_path=" + path});
  ToolRun run = Run({"show"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("database_path           \\x1b]0;owned\\x07/srv\\nstore   "
                                 "                /forged\\r\\t\\x7f\\u009b|\\u2028|\\x\n"));
  EXPECT_EQ(Show()["database_path"], path);
}

// Both output forms must exit 2 and name the store on standard error. In text form standard output
// stays empty, so a script never takes defaults for the settings it asked for.
TEST_F(ShowTest, UnreadableStoreExitsWith2) {
  WriteBytes(store(), "{ not json");
  const std::string message = "cannot read the settings store " + store().string();
  ToolRun run = Run({"show"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_THAT(run.err, HasSubstr(message));
  // With --json the failure is an object like any other run's.
  run = Run({"show", "--json"});
  EXPECT_EQ(run.status, 2);
  EXPECT_THAT(run.err, HasSubstr(message));
  nlohmann::json object = Json(run);
  EXPECT_EQ(object["status"], 2);
  EXPECT_EQ(object["ok"], false);
  // An assertion rather than an expectation: with an empty list, errors[0] below would be null and
  // its conversion to a string would throw.
  ASSERT_EQ(object["errors"].size(), 1u) << run.out;
  EXPECT_THAT(object["errors"][0].get<std::string>(), HasSubstr(message));
  // The failure object carries no settings, not even the default ones.
  EXPECT_FALSE(object.contains("enabled"));
}

// field repeats the key of assignment, to look the value up in show's JSON. stored is typed JSON,
// so 0 matches the number and not the text "0".
struct Accepted {
  const char* assignment;
  const char* field;
  nlohmann::json stored;
};

class SetAcceptsTest : public ToolTest, public ::testing::WithParamInterface<Accepted> {};

TEST_P(SetAcceptsTest, StoresTheValue) {
  Set({GetParam().assignment});
  EXPECT_EQ(Show()[GetParam().field], GetParam().stored);
}

// Names add up by bit and ignore letter case and the space after a comma: "MAPI, cifs" is 4 + 2 =
// 6. A number is taken as the mask itself, 12 being mapi and ftp. Only the first '=' splits key
// from value, so a path may hold more of them. The non-ASCII path has characters of two, three and
// four bytes, and components keep the order given.
INSTANTIATE_TEST_SUITE_P(
    Values, SetAcceptsTest,
    ::testing::Values(
        Accepted{"enabled=off", "enabled", 0}, Accepted{"enabled=TRUE", "enabled", 1},
        Accepted{"enabled=0", "enabled", 0}, Accepted{"protocols=http,ftp", "protocols", 9},
        Accepted{"protocols=MAPI, cifs", "protocols", 6},
        Accepted{"protocols=none", "protocols", 0}, Accepted{"protocols=all", "protocols", 15},
        Accepted{"protocols=12", "protocols", 12},
        Accepted{"max_disk_cache_size_mb=0", "max_disk_cache_size_mb", 0},
        Accepted{"max_disk_cache_size_mb=2147483647", "max_disk_cache_size_mb", 2147483647},
        Accepted{"database_path=/srv/cache = wan.db", "database_path", "/srv/cache = wan.db"},
        Accepted{"database_path=/srv/\xc3\xa9\xe2\x82\xac/\xf0\x9f\x98\x80.db", "database_path",
                 "/srv/\xc3\xa9\xe2\x82\xac/\xf0\x9f\x98\x80.db"},
        Accepted{"components=8,3", "components", {8, 3}},
        Accepted{"components=", "components", nlohmann::json::array()}));

// The default path is the host's to give: a set of other keys stores none,
// and a null path stays null.
TEST_F(ToolTest, SetLeavesTheDefaultPathUnstored) {
  Set({"max_disk_cache_size_mb=5"});
  // Comparing the whole document, not one key, shows that set adds no default beside the key it
  // was given.
  EXPECT_EQ(nlohmann::json::parse(ReadBytes(store())),
            nlohmann::json::parse(R"({"wan_acceleration": {"max_disk_cache_size_mb": 5}})"));
  WriteBytes(store(), R"({"wan_acceleration": {"database_path": null, "enabled": 0}})");
  Set({"protocols=http", "components=8"});
  const nlohmann::json stored = nlohmann::json::parse(ReadBytes(store()));
  EXPECT_TRUE(stored["wan_acceleration"]["database_path"].is_null());
  EXPECT_EQ(stored["wan_acceleration"]["enabled"], 0);
  EXPECT_EQ(stored["wan_acceleration"]["protocols"], 1);
}

// The default path is read from the tool first instead of being written out here. Storing another
// path in between makes the last step a real return to the default.
TEST_F(ToolTest, DefaultGivesBackTheHostsPathAndEmptyStoresAnEmptyOne) {
  const nlohmann::json default_path = Show()["database_path"];
  Set({"database_path=/srv/wan.db"});
  ASSERT_EQ(Show()["database_path"], "/srv/wan.db");
  Set({"database_path="});
  EXPECT_EQ(Show()["database_path"], "");
  Set({"--default", "database_path"});
  EXPECT_EQ(Show()["database_path"], default_path);
}

// assignments is a list because some rows need several in one command, such as a repeated key.
// message is a part of what standard error must say.
struct Rejected {
  std::vector<std::string> assignments;
  const char* message;
};

class SetRejectsTest : public ToolTest, public ::testing::WithParamInterface<Rejected> {};

TEST_P(SetRejectsTest, ExitsWith1AndChangesNothing) {
  // These values differ from those in the rows, so a partly applied command, such as the one with
  // max_disk_cache_size_mb=7 and components=3 before a bad value, would change the bytes compared
  // at the end.
  Set({"max_disk_cache_size_mb=100", "components=8"});
  const std::string before = ReadBytes(store());
  std::vector<std::string> arguments = {"set"};
  arguments.insert(arguments.end(), GetParam().assignments.begin(), GetParam().assignments.end());

  ToolRun run = Run(arguments);
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr(GetParam().message));
  EXPECT_THAT(run.err, HasSubstr("nothing was changed"));
  EXPECT_EQ(ReadBytes(store()), before);
}

// Numbers are tried just past their limits: 16 is one above the full mask 15, 2147483648 one above
// the largest C int, and 4294967296 would wrap to 0 in 32 bits. An empty protocols is refused,
// while an empty components is a valid empty list; no protocol is spelled "none".
INSTANTIATE_TEST_SUITE_P(
    Values, SetRejectsTest,
    ::testing::Values(
        Rejected{{"enabled=maybe"}, "bad value for enabled: 'maybe'"},
        Rejected{{"protocols=http,smtp"}, "bad value for protocols: 'http,smtp'"},
        Rejected{{"protocols=16"}, "bad value for protocols: '16'"},
        Rejected{{"protocols="}, "bad value for protocols: ''"},
        Rejected{{"max_disk_cache_size_mb=4294967296"}, "bad value for max_disk_cache_size_mb"},
        // An import of the export reads the number as a C int.
        Rejected{{"max_disk_cache_size_mb=2147483648"}, "expected a whole number 0..2147483647"},
        Rejected{{"max_disk_cache_size_mb=4294967295"}, "bad value for max_disk_cache_size_mb"},
        Rejected{{"max_disk_cache_size_mb=-1"}, "bad value for max_disk_cache_size_mb: '-1'"},
        Rejected{{"max_disk_cache_size_mb=12MB"}, "bad value for max_disk_cache_size_mb"},
        Rejected{{"components=8,x"}, "bad value for components: '8,x'"},
        Rejected{{"colour=red"}, "unknown key 'colour'"},
        Rejected{{"enabled"}, "expected KEY=VALUE, got 'enabled'"},
        Rejected{{"enabled=1", "enabled=0"}, "enabled is given more than once"},
        // A good assignment before a bad one is not stored either.
        Rejected{{"max_disk_cache_size_mb=7", "components=3", "enabled=maybe"},
                 "bad value for enabled"}));

// The assignment is good, so the status is 2 for the store and not 1 for usage. Writing a fresh
// store here would destroy whatever the damaged one held.
TEST_F(ToolTest, SetRefusesAStoreItCannotRead) {
  WriteBytes(store(), "{ not json");
  ToolRun run = Run({"set", "max_disk_cache_size_mb=1"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(ReadBytes(store()), "{ not json");
}

using GlobalOptionsTest = ToolTest;

TEST_F(GlobalOptionsTest, StoreAndLogOverrideTheEnvironment) {
  const fs::path other_store = dir_ / "other.json";
  const fs::path other_log = dir_ / "other.log";
  ToolRun set = Run({"set", "--store", other_store.string(), "max_disk_cache_size_mb=77"});
  ASSERT_EQ(set.status, 0) << set.err;
  EXPECT_FALSE(fs::exists(store()));
  // The options work before and after the subcommand, and the outputs must match in full.
  EXPECT_EQ(Run({"--store", other_store.string(), "show", "--json"}).out,
            Run({"show", "--json", "--store", other_store.string()}).out);
  // The newline right after 77 rules out a "(host default)" mark, so the value was read from the
  // other store.
  EXPECT_THAT(Run({"--store", other_store.string(), "show"}).out,
              HasSubstr("max_disk_cache_size_mb  77\n"));

  // A file with bad values is imported because its warnings give the log something to hold; status
  // 3 reports them.
  fs::path bad = Example("wan_optimization_bad_values.xml");
  ToolRun imported =
      Run({"--store", other_store.string(), "--log", other_log.string(), "import", bad.string()});
  EXPECT_EQ(imported.status, 3);
  EXPECT_THAT(ReadBytes(other_log), HasSubstr("[QV_CONFIGD] ImportConfig:"));
  EXPECT_FALSE(fs::exists(log()));
  EXPECT_FALSE(fs::exists(store()));
}

// The parameter is the whole command line, so the empty list runs the tool with no arguments at
// all.
class UsageErrorTest : public ToolTest,
                       public ::testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(UsageErrorTest, ExitsWith1) {
  ToolRun run = Run(GetParam());
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr("--help"));
  EXPECT_EQ(run.out, "");
}

// --dry-run and --show are each valid for import but not together, and show takes no further
// words, so "export x.xml" after it is an error and not a second command.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, UsageErrorTest,
    ::testing::Values(std::vector<std::string>{}, std::vector<std::string>{"frobnicate"},
                      std::vector<std::string>{"show", "--bogus"},
                      std::vector<std::string>{"import"},
                      std::vector<std::string>{"import", "--dry-run", "--show", "x.xml"},
                      std::vector<std::string>{"set"},
                      std::vector<std::string>{"show", "export", "x.xml"}));

class HelpTest : public ToolTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(HelpTest, DescribesTheSubcommandAndTheExitStatus) {
  ToolRun run = Run({GetParam(), "--help"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr(std::string("Usage: quorvane-config ") + GetParam()));
  EXPECT_THAT(run.out, HasSubstr("3  imported, but the module reported value warnings"));
}

INSTANTIATE_TEST_SUITE_P(Subcommands, HelpTest,
                         ::testing::Values("export", "import", "temp-import", "show", "set"));

// Output that could not be written is a failure, whichever command wrote it.
class FullOutputTest : public ToolTest,
                       public ::testing::WithParamInterface<std::vector<std::string>> {};

// Writes to /dev/full fail for lack of space although it opens normally, so the tool has to notice
// the failed write itself. Status 2 must then replace the command's own, for example 0 for show or
// 4 for get of a key that is not stored.
TEST_P(FullOutputTest, ExitsWith2AndSaysSo) {
  Set({"max_disk_cache_size_mb=5"});
  ToolOptions options;
  options.stdout_path = "/dev/full";
  ToolRun run = Run(GetParam(), options);
  EXPECT_EQ(run.status, 2);
  EXPECT_THAT(run.err, HasSubstr("quorvane-config: cannot write to standard output"));
}

// get of the unstored key appears only with --json: its text form prints nothing on standard
// output and so has nothing to fail on.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, FullOutputTest,
    ::testing::Values(std::vector<std::string>{"show"}, std::vector<std::string>{"show", "--json"},
                      std::vector<std::string>{"--help"}, std::vector<std::string>{"set", "--help"},
                      std::vector<std::string>{"--version"},
                      // A stored key (0 otherwise) and one the store does not hold (4).
                      std::vector<std::string>{"get", "max_disk_cache_size_mb"},
                      std::vector<std::string>{"get", "max_disk_cache_size_mb", "--json"},
                      std::vector<std::string>{"get", "enabled", "--json"},
                      std::vector<std::string>{"import", "--dry-run",
                                               MAVRELON_EXAMPLES_DIR
                                               "/wan_optimization_bad_values.xml"},
                      std::vector<std::string>{"import", "--show",
                                               MAVRELON_EXAMPLES_DIR
                                               "/quorvane_configuration.xml"}));

// set reports on standard error, so a full standard output must neither fail it nor keep the value
// from being stored.
TEST_F(ToolTest, CommandsThatPrintNothingDoNotFailOnAFullOutput) {
  ToolOptions options;
  options.stdout_path = "/dev/full";
  ToolRun run = Run({"set", "enabled=0"}, options);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Show()["enabled"], 0);
}

TEST_F(ToolTest, VersionAndTopLevelHelp) {
  ToolRun version = Run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_THAT(version.out, StartsWith("quorvane-config "));
  ToolRun help = Run({"--help"});
  EXPECT_EQ(help.status, 0);
  // The line break, indent and trailing space tie each name to its own row; without them "import"
  // would also be found inside "temp-import".
  for (const char* subcommand : {"export", "import", "temp-import", "show", "set"})
    EXPECT_THAT(help.out, HasSubstr(std::string("\n  ") + subcommand + " "));
}

}  // namespace
}  // namespace tools_test
