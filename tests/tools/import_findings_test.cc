// What import, its dry run and --strict say of a file that check has findings
// for, and the JSON of runs that fail: the same facts on every path.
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

// A cache size with a unit (stored as 2) and a misspelt tag (dropped): the
// module warns of neither.
const char kQuietlyWrong[] = R"(<quorvane_configuration>
  <partial_configuration>1</partial_configuration>
  <wan_optimization>
    <max_disk_cache_size_mb>2GB</max_disk_cache_size_mb>
    <suport_cifs>1</suport_cifs>
  </wan_optimization>
</quorvane_configuration>
)";

// Nothing here gives check a finding: the size is a plain number and the tags are spelt right. The
// size also differs from the 1024 that ImportFindingsTest stores first, so an import that went
// through shows in the record.
const char kClean[] = R"(<quorvane_configuration>
  <partial_configuration>1</partial_configuration>
  <wan_optimization>
    <max_disk_cache_size_mb>2048</max_disk_cache_size_mb>
  </wan_optimization>
</quorvane_configuration>
)";

// Only text ended by a line feed counts as a line: "a\nb" gives just "a", and an empty text gives
// no lines. Blank lines stay in as empty strings, so a stray one at the end of standard error
// would become err.back() and fail the summary checks.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string::size_type start = 0;
  for (std::string::size_type end; (end = text.find('\n', start)) != std::string::npos;
       start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

// SetUp leaves a store with a known size, a file with two findings, and check's own words for
// them. The tests then hold each way of importing to those words instead of to a copy of the
// messages.
class ImportFindingsTest : public ToolTest {
 protected:
  // Every file of the test's folder but the runs' output, with its bytes: a
  // refusal leaves no backup, log line or scratch file behind either.
  std::map<std::string, std::string> Files() const {
    // Keyed and sorted by path, so two snapshots compare equal whatever order the directory
    // iterator visits the files in.
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir_.path())) {
      const fs::path relative = entry.path().lexically_relative(dir_.path());
      // The first component of the relative path decides, so everything below output is left out
      // at any depth. Run output would otherwise make a refusal look like a change.
      if (*relative.begin() != "output" && !entry.is_directory())
        files[relative.string()] = ReadBytes(entry.path());
    }
    return files;
  }

  void SetUp() override {
    ToolTest::SetUp();
    // A known size to start from: the file's 2GB is stored as 2, so importing it over 1024 is
    // exactly the one change that the dry run's summary counts.
    Set({"max_disk_cache_size_mb=1024"});
    file_ = ConfigFile("wrong.xml", kQuietlyWrong);
    ToolRun check = Run({"check", file_.string()});
    // Exit status 3 means that the file loaded but has findings. A fatal failure here keeps the
    // test body from running with an empty or partial findings_.
    ASSERT_EQ(check.status, 3) << check.err;
    findings_ = Lines(check.out);
    ASSERT_EQ(findings_.size(), 2u) << check.out;
  }

  fs::path file_;
  std::vector<std::string> findings_;  // check's lines
};

// One way to run import on the file with findings, and what must come of it. Both tests that walk
// the table rely on stores to know when an undo is due.
struct ImportWay {
  const char* name;
  std::vector<std::string> flags;
  int status;
  bool stores;       // whether any file changes (the store, its backup, the log)
  const char* last;  // part of the last line on standard error
};

const ImportWay kImportWays[] = {
    {"import", {}, 0, true, "imported the wan_optimization section"},
    {"import --dry-run", {"--dry-run"}, 0, false, "1 setting would change"},
    {"import --strict", {"--strict"}, 3, false, "--strict: "},
    {"import --dry-run --strict",
     {"--dry-run", "--strict"},
     3,
     false,
     "import would store nothing"},
};

TEST_F(ImportFindingsTest, EveryWayPrintsCheckFindingsBeforeItsSummary) {
  for (const ImportWay& way : kImportWays) {
    SCOPED_TRACE(way.name);
    // Taken afresh in each round, since an earlier import and its undo may themselves have left
    // files that differ from the start.
    const std::map<std::string, std::string> files = Files();
    std::vector<std::string> arguments = {"import"};
    arguments.insert(arguments.end(), way.flags.begin(), way.flags.end());
    arguments.push_back(file_.string());
    ToolRun run = Run(arguments);
    EXPECT_EQ(run.status, way.status) << run.err;
    EXPECT_EQ(Files() != files, way.stores);
    std::vector<std::string> err = Lines(run.err);
    // At least one line must be left over for the summary; this also makes err.back() valid below.
    ASSERT_GT(err.size(), findings_.size()) << run.err;
    // check's lines as they are, in its order, as messages, and the summary
    // after them.
    std::vector<std::string> shown;
    // The outer loop runs over standard error, so shown keeps the order of printing. Comparing it
    // with findings_ then catches a finding that is missing, out of order or printed twice.
    for (const std::string& line : err) {
      for (const std::string& finding : findings_) {
        if (line == "quorvane-config: " + finding) shown.push_back(finding);
      }
    }
    EXPECT_EQ(shown, findings_) << run.err;
    EXPECT_THAT(err.back(), HasSubstr(way.last));
    EXPECT_EQ(err.back().rfind("quorvane-config: ", 0), 0u) << run.err;
    // Puts 1024 back for the next way. With 2 still stored, the dry run that follows would have
    // nothing to change and its summary would not say 1 setting.
    if (way.stores) {
      ASSERT_EQ(Run({"undo"}).status, 0);
    }
  }
}

TEST_F(ImportFindingsTest, JsonOfEveryWayHoldsCheckFindings) {
  ToolRun check = Run({"check", "--json", file_.string()});
  // Taken from check's own JSON, so the comparison below covers each finding's fields and their
  // order, not just the count.
  const nlohmann::json expected = Json(check)["findings"];
  ASSERT_EQ(expected.size(), 2u);
  for (const ImportWay& way : kImportWays) {
    SCOPED_TRACE(way.name);
    std::vector<std::string> arguments = {"import", "--json"};
    arguments.insert(arguments.end(), way.flags.begin(), way.flags.end());
    arguments.push_back(file_.string());
    ToolRun run = Run(arguments);
    nlohmann::json report = Json(run);
    EXPECT_EQ(run.status, way.status) << run.err;
    EXPECT_EQ(report["findings"], expected);
    // A refusal is an error of the run, and no change; an import is neither.
    const bool refused = way.status == 3;
    EXPECT_EQ(report["errors"].empty(), !refused) << report.dump();
    // A dry run reports changed as false although it foresees a change; its list of changes is not
    // held to be empty, as a refusal's is.
    EXPECT_EQ(report["changed"], way.stores) << report.dump();
    if (refused) {
      EXPECT_EQ(report["changes"], nlohmann::json::array());
    }
    if (way.stores) {
      ASSERT_EQ(Run({"undo"}).status, 0);
    }
  }
}

TEST_F(ImportFindingsTest, StrictImportsAFileWithoutFindings) {
  fs::path clean = ConfigFile("clean.xml", kClean);
  ToolRun run = Run({"import", "--strict", clean.string()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Show()["max_disk_cache_size_mb"], 2048);
  // The store already holds 2048 by now, so this also shows that a strict dry run with nothing
  // left to change ends with 0.
  ToolRun dry = Run({"import", "--strict", "--dry-run", clean.string()});
  EXPECT_EQ(dry.status, 0) << dry.err;
}

// A store that cannot be read is named; no finding is made up from a record
// of zeros in its place.
TEST_F(ToolTest, CheckWithAnUnreadableStoreSaysSoWithExit2) {
  // The object breaks off before its value, so the store exists but does not parse as JSON.
  testing_support::WriteBytes(store(), "{\"wan_acceleration\": ");
  fs::path file = ConfigFile("clean.xml", kClean);
  for (const bool json : {false, true}) {
    SCOPED_TRACE(json ? "--json" : "text");
    std::vector<std::string> arguments = {"check", file.string()};
    if (json) arguments.emplace_back("--json");
    ToolRun run = Run(arguments);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_THAT(run.err, HasSubstr("cannot read the settings store " + store().string()));
    // The file has no element for protocols, so a finding about them could only come from the
    // stored record.
    EXPECT_THAT(run.out + run.err, ::testing::Not(HasSubstr("protocol")));
    if (json) {
      nlohmann::json report = Json(run);
      ASSERT_EQ(report["errors"].size(), 1u) << run.out;
      EXPECT_THAT(report["errors"][0].get<std::string>(), HasSubstr(store().string()));
    }
  }
  // The unreadable store outranks both flags: the status is 2, neither the 0 of a dry run nor the
  // 3 of a strict refusal.
  for (const char* flag : {"--dry-run", "--strict"}) {
    SCOPED_TRACE(flag);
    ToolRun run = Run({"import", flag, file.string()});
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_THAT(run.err, ::testing::Not(HasSubstr("protocol"))) << run.err;
  }
}

TEST_F(ToolTest, CheckJsonOfAFileThatDoesNotLoadHasTheReasonInErrors) {
  struct Case {
    const char* name;
    const char* text;  // null: no file
    const char* reason;
  };
  const Case cases[] = {
      {"missing", nullptr, "the file does not exist"},
      {"not well-formed", "<quorvane_configuration><a></b>", "not well-formed XML"},
      {"too short", "<a>", "the file is empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path file = dir_ / "file.xml";
    // Clears what the case before wrote, so a null text really means no file; removing a file that
    // is not there is no error.
    fs::remove(file);
    if (c.text != nullptr) ConfigFile("file.xml", c.text);
    ToolRun run = Run({"check", "--json", file.string()});
    nlohmann::json report = Json(run);
    EXPECT_EQ(run.status, 2);
    ASSERT_EQ(report["errors"].size(), 1u) << run.out;
    const std::string error = report["errors"][0].get<std::string>();
    EXPECT_THAT(error, HasSubstr(c.reason));
    EXPECT_THAT(error, HasSubstr(file.string()));
    // The reason stands in errors and the finding is there as well, yet the status is 2, not the 3
    // of a file that loads with findings.
    EXPECT_EQ(report["findings"][0]["kind"], "not_loaded");
  }
}

TEST_F(ToolTest, JsonNamesADryRunWhateverElseIsWrong) {
  fs::path file = ConfigFile("clean.xml", kClean);
  struct Case {
    std::vector<std::string> arguments;
    const char* command;
    int status;
  };
  // The name must follow --dry-run wherever it stands and whatever fails: a missing file, an
  // option that does not fit, an unknown setting, an extra argument. Just one case is a valid run,
  // with status 0; import --show without --dry-run stays plain import.
  const Case cases[] = {
      {{"import", "--dry-run", "--json"}, "import --dry-run", 1},
      {{"import", "--json", "--dry-run", "--show", file.string()}, "import --dry-run", 1},
      {{"import", "--dry-run", file.string(), "--json"}, "import --dry-run", 0},
      {{"import", "--show", "--json"}, "import", 1},
      {{"set", "--json", "--dry-run", "bogus=1"}, "set --dry-run", 1},
      {{"undo", "--dry-run", "--json", "extra"}, "undo --dry-run", 1},
      {{"check", "--json"}, "check", 1},
  };
  for (const Case& c : cases) {
    std::string named;
    for (const std::string& argument : c.arguments) named += argument + " ";
    SCOPED_TRACE(named);
    ToolRun run = Run(c.arguments);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(Json(run)["command"], c.command);
  }
}

TEST_F(ToolTest, EveryFailedExportSaysWhyInJson) {
  ConfigFile("host.xml", "<quorvane_configuration/>\n");
  const std::string host = (dir_ / "host.xml").string();
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    const char* refusal;
  };
  // The refusal tells the stages apart: not_read for a target that is missing, not_loaded for one
  // that is not well-formed, not_saved when the module itself fails. bad.xml is written while this
  // table is built, so it exists before the loop starts.
  const Case cases[] = {
      {"a module that fails", {"--module", STUB_MODULE_FAILING_PATH, "export", host}, "not_saved"},
      {"a module that fails, --replace",
       {"--module", STUB_MODULE_FAILING_PATH, "export", "--replace", host},
       "not_saved"},
      {"--into a missing file",
       {"export", "-", "--into", (dir_ / "missing.xml").string()},
       "not_read"},
      {"not well-formed", {"export", ConfigFile("bad.xml", "<a><b></a>").string()}, "not_loaded"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> arguments = c.arguments;
    arguments.emplace_back("--json");
    ToolRun run = Run(arguments);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(Json(run)["refusal"], c.refusal) << run.out;
  }
  // Checked after all the cases, so neither failed export to the host file, with --replace or
  // without, may have touched a byte of it.
  EXPECT_EQ(ReadBytes(dir_ / "host.xml"), "<quorvane_configuration/>\n");
}

}  // namespace
}  // namespace tools_test
