// What the tool says matches what happened: an export says whether an import
// applies the section it added, every line on standard error carries the
// tool's prefix, --json gives one object of one shape for every run, and a
// store that cannot be read says why and where.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tool_fixture.h"

namespace tools_test {
namespace {

using ::testing::AnyOf;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using testing_support::WriteBytes;

std::string WithoutLineEnd(const std::string& text) {
  return !text.empty() && text.back() == '\n' ? text.substr(0, text.size() - 1) : text;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string::size_type start = 0;
  while (start < text.size()) {
    std::string::size_type end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

const char kDoesNotApply[] = "an import does not apply";

struct HostFile {
  const char* name;
  const char* text;  // before the exports
  int exports;
  bool applied;  // whether an import of the result stores the exported settings
};

void PrintTo(const HostFile& row, std::ostream* out) { *out << row.name; }

class ExportPlacementTest : public ToolTest, public ::testing::WithParamInterface<HostFile> {};

// The export's message says that an import will not apply the new section
// exactly when a real import of the saved file leaves the store alone.
TEST_P(ExportPlacementTest, SaysWhetherAnImportAppliesTheNewSection) {
  const HostFile& row = GetParam();
  const fs::path file = ConfigFile("host.xml", row.text);
  Set({"protocols=3"});
  ToolRun last;
  for (int i = 0; i < row.exports; ++i) {
    last = Run({"export", file.string()});
    ASSERT_EQ(last.status, 0) << last.err;
  }
  Set({"protocols=5"});
  ToolRun imported = Run({"import", file.string()});
  ASSERT_NE(imported.status, 2) << imported.err;
  ToolRun got = Run({"get", "protocols"});
  ASSERT_EQ(got.status, 0) << got.err;
  EXPECT_EQ(WithoutLineEnd(got.out), row.applied ? "3" : "5") << imported.err;

  if (row.applied) {
    EXPECT_THAT(last.err, Not(HasSubstr(kDoesNotApply)));
  } else {
    EXPECT_THAT(last.err, HasSubstr(kDoesNotApply));
    EXPECT_THAT(last.err, Not(HasSubstr("which an import applies in order")));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Roots, ExportPlacementTest,
    ::testing::Values(HostFile{"other_root", "<config/>\n", 1, false},
                      HostFile{"other_root_twice", "<config/>\n", 2, false},
                      HostFile{"nested_root", "<x><quorvane_configuration/></x>\n", 1, false},
                      HostFile{"client_root", "<quorvane_configuration/>\n", 1, true},
                      HostFile{"client_root_twice", "<quorvane_configuration/>\n", 2, true},
                      HostFile{"client_root_in_capitals", "<QUORVANE_CONFIGURATION/>\n", 1, true}),
    [](const ::testing::TestParamInfo<HostFile>& info) { return std::string(info.param.name); });

using MessagePrefixTest = ToolTest;

// Success lines, summaries and the lines an import logged carry the prefix as
// errors do, so that a log of many tools' output tells whose line it is.
TEST_F(MessagePrefixTest, EveryLineOnStandardErrorBeginsWithThePrefix) {
  const fs::path bad = Example("wan_optimization_bad_values.xml");
  const fs::path good = Example("quorvane_configuration.xml");
  const fs::path host = ConfigFile("host.xml", "<quorvane_configuration/>\n");
  const std::vector<std::vector<std::string>> runs = {
      {"set", "max_disk_cache_size_mb=200"},
      {"set", "max_disk_cache_size_mb=200"},  // unchanged
      {"set", "--dry-run", "enabled=0"},
      {"export", host.string()},
      {"import", good.string()},
      {"import", bad.string()},
      {"import", "--dry-run", good.string()},
      {"import", "--dry-run", bad.string()},
      {"temp-import", good.string()},
      {"check", good.string()},
      {"check", bad.string()},
      {"undo", "--dry-run"},
      {"undo"},
      {"get", "database_path"},
      {"-v"},
      {"show", "--bogus"},
  };
  for (const std::vector<std::string>& arguments : runs) {
    ToolRun run = Run(arguments);
    EXPECT_FALSE(run.err.empty()) << arguments[0];
    for (const std::string& line : Lines(run.err))
      EXPECT_THAT(line, StartsWith("quorvane-config: ")) << arguments[0] << " " << arguments.back();
  }
}

// An option that nothing takes is the error, not the subcommand that is
// missing after it.
TEST_F(MessagePrefixTest, AnUnknownOptionAloneIsNamed) {
  for (const char* option : {"-v", "--verbose", "-x"}) {
    ToolRun run = Run({option});
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err,
                HasSubstr(std::string("quorvane-config: unknown option '") + option + "'"));
    EXPECT_THAT(run.err, Not(HasSubstr("subcommand is required")));
  }
  ToolRun before = Run({"--json", "show"});
  EXPECT_EQ(before.status, 1);
  EXPECT_THAT(before.err, HasSubstr("'--json' goes after the command"));
  EXPECT_THAT(before.err, Not(HasSubstr("did you mean '--json'")));
}

struct JsonRun {
  const char* name;
  std::vector<std::string> arguments;
  const char* store;  // the store's bytes before the run; null: no store
  int status;
  const char* command;  // null: the arguments name no command
};

void PrintTo(const JsonRun& row, std::ostream* out) { *out << row.name; }

class JsonShapeTest : public ToolTest, public ::testing::WithParamInterface<JsonRun> {};

// Whatever the run, --json gives exactly one object on standard output, with
// the same fields first: the command, the exit status, whether it is 0, and
// the messages, each of which also went to standard error.
TEST_P(JsonShapeTest, OneObjectOfOneShape) {
  const JsonRun& row = GetParam();
  if (row.store != nullptr) WriteBytes(store(), row.store);
  ToolRun run = Run(row.arguments);
  EXPECT_EQ(run.status, row.status) << run.err;
  // parse() refuses anything after the object, a second object included.
  nlohmann::json object = nlohmann::json::parse(run.out, nullptr, false);
  ASSERT_TRUE(object.is_object()) << run.out << run.err;
  EXPECT_EQ(object["status"], run.status);
  EXPECT_EQ(object["ok"], run.status == 0);
  if (row.command != nullptr)
    EXPECT_EQ(object["command"], row.command);
  else
    EXPECT_TRUE(object["command"].is_null()) << object["command"];
  ASSERT_TRUE(object["errors"].is_array());
  EXPECT_EQ(object["errors"].empty(), run.status == 0) << run.out;
  for (const nlohmann::json& error : object["errors"])
    EXPECT_THAT(run.err, HasSubstr("quorvane-config: " + error.get<std::string>()));
}

const char kBroken[] = "{\"wan_acceleration\": {\"enabled\": 1,,}}";

INSTANTIATE_TEST_SUITE_P(
    Runs, JsonShapeTest,
    ::testing::Values(
        JsonRun{"show", {"show", "--json"}, nullptr, 0, "show"},
        JsonRun{"show_unreadable_store", {"show", "--json"}, kBroken, 2, "show"},
        JsonRun{"get_unreadable_store", {"get", "enabled", "--json"}, kBroken, 2, "get"},
        JsonRun{"set_unreadable_store", {"set", "enabled=0", "--json"}, kBroken, 2, "set"},
        JsonRun{"unknown_option", {"show", "--json", "--bogus"}, nullptr, 1, "show"},
        JsonRun{"missing_file", {"check", "--json"}, nullptr, 1, "check"},
        JsonRun{"option_before_command", {"--json", "show"}, nullptr, 1, "show"},
        JsonRun{"unknown_command", {"shwo", "--json"}, nullptr, 1, nullptr},
        JsonRun{"no_command", {"-v", "--json"}, nullptr, 1, nullptr},
        JsonRun{"empty_store_option", {"show", "--json", "--store", ""}, nullptr, 1, "show"},
        JsonRun{"help", {"show", "--json", "--help"}, nullptr, 0, "show"},
        JsonRun{"version", {"--version", "--json"}, nullptr, 0, nullptr}),
    [](const ::testing::TestParamInfo<JsonRun>& info) { return std::string(info.param.name); });

// show --json keeps its fields, now beside the ones every run has.
TEST_F(JsonShapeTest, ShowCarriesTheSettingsAndTheRunsFields) {
  Set({"protocols=9"});
  nlohmann::json object = Json(Run({"show", "--json"}));
  EXPECT_EQ(object["command"], "show");
  EXPECT_EQ(object["protocols"], 9);
  EXPECT_EQ(object["protocol_names"], nlohmann::json({"http", "ftp"}));
  EXPECT_EQ(object["store"], store().string());
  EXPECT_TRUE(object["defaults"].is_array());
  EXPECT_EQ(Json(Run({"show", "--json", "--help"}))["help"], Run({"show", "--help"}).out);
}

struct BrokenStore {
  const char* name;
  const char* bytes;
  const char* why;  // what the message says after the store's name
};

void PrintTo(const BrokenStore& row, std::ostream* out) { *out << row.name; }

const std::string kTooDeep = "{\"x\": " + std::string(65, '[') + std::string(65, ']') + "}";

class BrokenStoreTest : public ToolTest, public ::testing::WithParamInterface<BrokenStore> {};

// Every command that reads the store names the store and says what is wrong
// with it, and where: the line and column at which the parser stopped, or the
// field of the wrong type.
TEST_P(BrokenStoreTest, SaysWhyAndWhere) {
  const BrokenStore& row = GetParam();
  WriteBytes(store(), row.bytes);
  const fs::path host = ConfigFile("host.xml", "<quorvane_configuration/>\n");
  const fs::path good = Example("quorvane_configuration.xml");
  const std::string says =
      "quorvane-config: cannot read the settings store " + store().string() + ": " + row.why;
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"show"},
                                             {"get", "enabled"},
                                             {"set", "enabled=0"},
                                             {"export", host.string()},
                                             {"import", good.string()},
                                             {"import", "--dry-run", good.string()}}) {
    ToolRun run = Run(arguments);
    EXPECT_EQ(run.status, 2) << arguments[0];
    EXPECT_THAT(run.err, HasSubstr(says)) << arguments[0];
  }
  nlohmann::json object = Json(Run({"show", "--json"}));
  ASSERT_EQ(object["errors"].size(), 1u);
  EXPECT_THAT(object["errors"][0].get<std::string>(), HasSubstr(row.why));
}

INSTANTIATE_TEST_SUITE_P(
    Stores, BrokenStoreTest,
    ::testing::Values(
        BrokenStore{"syntax", "{\"wan_acceleration\": {\"enabled\": 1,,}}",
                    "not valid JSON at line 1, column 36: syntax error"},
        BrokenStore{"syntax_on_a_later_line",
                    "{\n  \"wan_acceleration\": {\n    \"protocols\": 1x5\n  }\n}\n",
                    "not valid JSON at line 3, column 19: syntax error"},
        BrokenStore{"truncated", "{\"wan_acceleration\": {\"database_path\": \"/srv",
                    "not valid JSON at line 1, column 45: syntax error"},
        BrokenStore{"empty", "", "not valid JSON at line 1, column 1: syntax error"},
        BrokenStore{"wrong_type", "{\"wan_acceleration\": {\"protocols\": \"15\"}}",
                    "wan_acceleration.protocols is a string, not a whole number from 0 to "
                    "4294967295"},
        BrokenStore{"negative", "{\"wan_acceleration\": {\"max_disk_cache_size_mb\": -1}}",
                    "wan_acceleration.max_disk_cache_size_mb is -1"},
        BrokenStore{"path_of_wrong_type", "{\"wan_acceleration\": {\"database_path\": [1]}}",
                    "wan_acceleration.database_path is an array, not text or null"},
        BrokenStore{"components", "{\"installed_components\": [8, true]}",
                    "installed_components is not a list of whole numbers that fit an int: true"},
        // Cast to an int, this one would read as component 8.
        BrokenStore{"component_below_int_min", "{\"installed_components\": [-4294967288]}",
                    "installed_components is not a list of whole numbers that fit an int: "
                    "-4294967288"},
        BrokenStore{"component_above_int_max", "{\"installed_components\": [4294967304]}",
                    "installed_components is not a list of whole numbers that fit an int: "
                    "4294967304"},
        BrokenStore{"not_an_object", "[1, 2]", "the document is an array, not an object"},
        BrokenStore{"too_deep", kTooDeep.c_str(), "nested deeper than 64 levels"}),
    [](const ::testing::TestParamInfo<BrokenStore>& info) { return std::string(info.param.name); });

// A store named where no regular file is (a device here is one that reads
// zeros without end): every command refuses it at once,
// with the reason, not the system's "Success" of a failure that set no error
// nor a library's exception text; and what is there is left as it was.
struct OddStore {
  const char* name;
  const char* why;  // or, where the platform layer refuses it, "a folder, a pipe, ..."
};

void PrintTo(const OddStore& row, std::ostream* out) { *out << row.name; }

class OddStoreTest : public ToolTest, public ::testing::WithParamInterface<OddStore> {};

TEST_P(OddStoreTest, EveryCommandSaysWhatIsThere) {
  const OddStore& row = GetParam();
  const std::string kind = row.name;
  // In the test's own folder, where the lock beside it may be made.
  const std::string odd = (dir_ / row.name).string();
  fs::file_type type = fs::file_type::directory;
  if (kind == "pipe") {
    ASSERT_EQ(::mkfifo(odd.c_str(), 0600), 0);
    type = fs::file_type::fifo;
  } else if (kind == "device") {
    struct stat zero {};
    ASSERT_EQ(::stat("/dev/zero", &zero), 0);
    if (::mknod(odd.c_str(), S_IFCHR | 0600, zero.st_rdev) != 0)
      GTEST_SKIP() << "making a device needs root";
    const int opened = ::open(odd.c_str(), O_RDONLY | O_NONBLOCK);
    if (opened < 0) GTEST_SKIP() << "the test's folder is on a file system without devices";
    ::close(opened);
    type = fs::file_type::character;
  } else {
    fs::create_directory(odd);
  }
  const fs::path host = ConfigFile("host.xml", "<quorvane_configuration/>\n");
  const fs::path good = Example("quorvane_configuration.xml");
  ToolOptions bounded;
  bounded.time_limit = 20;
  for (const std::vector<std::string>& command :
       std::vector<std::vector<std::string>>{{"show"},
                                             {"show", "--json"},
                                             {"get", "enabled"},
                                             {"set", "enabled=0"},
                                             {"set", "--dry-run", "enabled=0"},
                                             {"undo"},
                                             {"undo", "--dry-run"},
                                             {"export", host.string()},
                                             {"import", good.string()},
                                             {"import", "--dry-run", good.string()}}) {
    std::vector<std::string> arguments = {"--store", odd};
    arguments.insert(arguments.end(), command.begin(), command.end());
    const std::string shown = command[0] + (command.size() > 1 ? " " + command[1] : "");
    const ToolRun run = Run(arguments, bounded);
    EXPECT_EQ(run.signal, 0) << shown << ": it waited";
    EXPECT_EQ(run.status, 2) << shown << run.err;
    EXPECT_THAT(run.err, HasSubstr("settings store")) << shown;
    EXPECT_THAT(run.err, HasSubstr(odd)) << shown;
    EXPECT_THAT(run.err, AnyOf(HasSubstr(row.why),
                               HasSubstr("not a regular file (a folder, a pipe, a device")))
        << shown;
    EXPECT_THAT(run.err, Not(HasSubstr("Success"))) << shown;
    EXPECT_THAT(run.err, Not(HasSubstr("basic_"))) << shown;
  }
  EXPECT_EQ(fs::symlink_status(odd).type(), type);
  if (type == fs::file_type::directory) {
    EXPECT_TRUE(fs::is_empty(odd));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, OddStoreTest,
    ::testing::Values(OddStore{"pipe", "(not a regular file: a pipe, a device or a socket)"},
                      OddStore{"device", "(not a regular file: a pipe, a device or a socket)"},
                      OddStore{"folder", "(Is a directory)"}),
    [](const ::testing::TestParamInfo<OddStore>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tools_test
