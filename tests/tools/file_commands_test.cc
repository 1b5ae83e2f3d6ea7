// --json on every command, export --replace, get, and "-" for a file.

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tool_fixture.h"

namespace tools_test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using testing_support::ReadBytes;

using JsonTest = ToolTest;

// The cases run in order against one store and the same two files, so each sees what earlier ones
// left: the first export adds a section to the host file, which the --replace after it can then
// take out. A new case placed in the middle can change what later ones find.
TEST_F(JsonTest, EveryCommandGivesOneObjectWithItsFields) {
  fs::path bad = Example("wan_optimization_bad_values.xml");
  fs::path host = Example("quorvane_configuration.xml");
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::vector<const char*> fields;
  };
  // Status 3 goes with the file of bad values in check, in the dry run and in import, while
  // temp-import of the same file gives 0. The last case is a usage error: it exits 1 and must
  // still print one JSON object, with no further fields asked of it.
  const Case cases[] = {
      {{"check", bad.string()}, 3, {"findings", "loaded"}},
      {{"import", "--dry-run", bad.string()},
       3,
       {"findings", "changes", "warnings", "module_result", "last_error", "log"}},
      {{"export", host.string()}, 0, {"module_result", "last_error", "changed"}},
      {{"export", "--replace", host.string()}, 0, {"module_result", "removed_sections"}},
      {{"export", "--dry-run", host.string()}, 0, {"diff", "would_change", "dry_run", "changed"}},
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
    // Reading a missing key of this object with [] adds it as null, so a missing status fails the
    // comparison instead of stopping the test. The listed fields go through contains, which adds
    // nothing and tells a missing field from one that is null.
    nlohmann::json out = Json(run);
    EXPECT_EQ(out["status"], c.status);
    EXPECT_EQ(out["ok"], c.status == 0);
    EXPECT_TRUE(out["errors"].is_array());
    for (const char* field : c.fields) EXPECT_TRUE(out.contains(field)) << field;
  }
}

TEST_F(JsonTest, ImportGivesTheWarningsTakenApartAndTheChanges) {
  // Known values are stored first so that the old side of each change is fixed: enabled goes from
  // 1 to 0 and the cache size from 1 to 2048.
  Set({"enabled=1", "protocols=all", "max_disk_cache_size_mb=1", "database_path=/db"});
  ToolRun run = Run({"import", "--json", Example("wan_optimization_bad_values.xml").string()});
  EXPECT_EQ(run.status, 3) << run.err;
  nlohmann::json out = Json(run);
  // Exit status 3 does not mean that the import was dropped: the module's result is 0 and the
  // store did change. A caller that looks only at ok would take this import for one that did
  // nothing.
  EXPECT_EQ(out["module_result"], 0);
  EXPECT_EQ(out["last_error"], 87);
  EXPECT_EQ(out["changed"], true);
  // The size is asserted before warnings are read by index, so a shorter list ends the test here
  // rather than giving misleading nulls below.
  ASSERT_EQ(out["warnings"].size(), 3u);
  EXPECT_EQ(out["warnings"][1]["path"], "\\quorvane_configuration\\wan_optimization\\support_mapi");
  EXPECT_EQ(out["warnings"][1]["value"], "on");
  EXPECT_EQ(out["warnings"][2]["value"], "");
  // The whole object is compared, so a field added to a change breaks this line as much as a wrong
  // value does.
  EXPECT_EQ(out["changes"][0], nlohmann::json({{"key", "enabled"}, {"old", 1}, {"new", 0}}));
  EXPECT_EQ(out["settings"]["max_disk_cache_size_mb"], 2048);
}

// changed tells whether the store's bytes changed, also when an import only
// stores the values that the host's defaults gave.
TEST_F(JsonTest, ImportReportsAChangeExactlyWhenTheStoresBytesChange) {
  // The root holds no section, so the export has to add one, and with no store its values are the
  // host's defaults. The check that the store is still absent matters: it makes the first import
  // the step that creates it, which is why changed must be true.
  const fs::path file = ConfigFile("defaults.xml", "<quorvane_configuration/>\n");
  ASSERT_EQ(Run({"export", file.string()}).status, 0);
  ASSERT_FALSE(fs::exists(store()));
  nlohmann::json first = Json(Run({"import", "--json", file.string()}));
  ASSERT_TRUE(fs::exists(store()));
  EXPECT_EQ(first["changed"], true);
  // Comparing bytes as well as the changed flag also catches a second import that rewrites equal
  // values in another layout.
  const std::string stored = ReadBytes(store());
  nlohmann::json again = Json(Run({"import", "--json", file.string()}));
  EXPECT_EQ(again["changed"], false);
  EXPECT_EQ(ReadBytes(store()), stored);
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
  // The example starts without a section and each plain export adds one, so two exports give 2.
  // The second finds a section already there, and its message points to --replace.
  ASSERT_EQ(Run({"export", file.string()}).status, 0);
  ToolRun plain = Run({"export", file.string()});
  EXPECT_THAT(plain.err, HasSubstr("--replace"));
  ASSERT_EQ(CountSections(ReadBytes(file)), 2);

  Set({"max_disk_cache_size_mb=77"});
  // The first pass has two sections to take out, the second only the one that the first wrote.
  // Both must end with a single section.
  for (int i = 0; i < 2; ++i) {
    ToolRun run = Run({"export", "--replace", file.string()});
    ASSERT_EQ(run.status, 0) << run.err;
  }
  std::string text = ReadBytes(file);
  EXPECT_EQ(CountSections(text), 1);
  EXPECT_THAT(text, HasSubstr("<max_disk_cache_size_mb>77</max_disk_cache_size_mb>"));
  // An element outside the section is matched as literal text, so its attribute order and spacing
  // have to survive the rewrite too.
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
  // Taking ten bytes off the end cuts into the closing tag of the root, so the file is no longer
  // well formed and the export has to refuse it.
  fs::path broken = ConfigFile("broken.xml", exported.substr(0, exported.size() - 10));
  std::string broken_before = ReadBytes(broken);
  EXPECT_EQ(Run({"export", "--replace", broken.string()}).status, 2);
  EXPECT_EQ(ReadBytes(broken), broken_before);

  // The second failure lies in the store while the host file is good. The store must therefore be
  // read before the file is touched, or the exported bytes would be lost.
  testing_support::WriteBytes(store(), "{not json");
  EXPECT_EQ(Run({"export", "--replace", file.string()}).status, 2);
  EXPECT_EQ(ReadBytes(file), exported);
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
      // The file is written afresh for each way, and the folder is listed only after that, so a
      // difference in the entries can come only from the export, such as a temporary file left
      // behind.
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

// The root is itself the section here, so there is no parent element to cut it from or to hold the
// new one.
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

// removed_sections counts each section that was taken out once: a root that
// is itself a section goes whole, with whatever sections it holds.
TEST_F(ExportReplaceTest, CountsTheSectionsItTookOut) {
  struct Case {
    const char* text;
    int removed;
  };
  // The last case gives 2 because Wan_Optimization counts like the lower-case name: letter case
  // does not matter. The first has nothing to remove, yet still ends with one section, since the
  // export adds its own.
  const Case cases[] = {
      {"<quorvane_configuration><proxy/></quorvane_configuration>", 0},
      {"<wan_optimization><enabled>1</enabled></wan_optimization>", 1},
      {"<wan_optimization><wan_optimization/><WAN_OPTIMIZATION/></wan_optimization>", 1},
      {"<quorvane_configuration><wan_optimization/><proxy/><Wan_Optimization/>"
       "</quorvane_configuration>",
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const fs::path file = ConfigFile("host.xml", c.text);
    const ToolRun run = Run({"export", "--replace", "--json", file.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Json(run)["removed_sections"], c.removed);
    EXPECT_EQ(CountSections(ReadBytes(file)), 1) << ReadBytes(file);
  }
}

using StandardStreamTest = ToolTest;

// export - --into F writes what export F would leave in F, and export
// --replace - --into F what export --replace F would: without --replace, F's
// own section stays beside the new one.
TEST_F(StandardStreamTest, ExportIntoAFileGivesWhatTheExportOfTheFileWouldSave) {
  Set({"max_disk_cache_size_mb=31"});
  const std::string text =
      "<quorvane_configuration>\n  <wan_optimization>\n    <!-- kept -->\n"
      "    <cache_note>mine</cache_note>\n  </wan_optimization>\n</quorvane_configuration>\n";
  const fs::path source = ConfigFile("source.xml", text);
  for (const ExportWay& way : kExportWays) {
    SCOPED_TRACE(way.name);
    // An empty flag list marks the plain export, which keeps the old section; the other way
    // replaces it.
    const bool replace = !way.flags.empty();
    std::vector<std::string> into = ExportArguments(way, "-");
    into.insert(into.end(), {"--into", source.string()});
    // A new copy for each way keeps the result of one export from becoming the input of the next.
    const fs::path saved = ConfigFile("saved.xml", text);
    const ToolRun to_output = Run(into);
    ASSERT_EQ(to_output.status, 0) << to_output.err;
    ASSERT_EQ(Run(ExportArguments(way, saved)).status, 0);
    EXPECT_EQ(to_output.out, ReadBytes(saved));
    EXPECT_EQ(CountSections(to_output.out), replace ? 1 : 2);
    // The note stands only inside the old section, so it must be present exactly when that section
    // is kept. Comparing two booleans checks both directions in one line.
    EXPECT_EQ(to_output.out.find("<cache_note>mine</cache_note>") != std::string::npos, !replace)
        << to_output.out;
    EXPECT_EQ(ReadBytes(source), text);
  }
}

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
  // The file's bytes, as export writes them (CR LF on Windows): a whole host
  // file, not the section alone.
  EXPECT_THAT(alone.out, StartsWith(testing_support::AsTextFile("<quorvane_configuration>\n")));
  EXPECT_THAT(alone.out, HasSubstr("<max_disk_cache_size_mb>31<"));

  fs::path host = Example("quorvane_configuration.xml");
  std::string host_before = ReadBytes(host);
  ToolRun into = Run({"export", "--into", host.string(), "-"});
  ASSERT_EQ(into.status, 0) << into.err;
  EXPECT_EQ(ReadBytes(host), host_before);
  EXPECT_EQ(CountSections(into.out), 1);
  // A stream in text mode on Windows turns LF into CR LF, so bytes that already hold CR LF would
  // come out as CR CR LF.
  EXPECT_THAT(into.out, Not(HasSubstr("\r\r"))) << "line ends were converted twice";
  // What came out imports like the file would have.
  EXPECT_EQ(RunWithInput({"check", "-"}, into.out).status, 0);
  // A "-" taken for a file name would be a relative path, so the working folder is checked as well
  // as the test's own.
  EXPECT_FALSE(fs::exists(fs::current_path() / "-"));
  EXPECT_FALSE(fs::exists(dir_.path() / "-"));
}

// Standard input is read as bytes: a Ctrl-Z (0x1A), which ends a text-mode
// stream on Windows, is a character like another inside a comment.
TEST_F(StandardStreamTest, InputIsReadAsTheFileWouldBe) {
  const std::string text = ReadBytes(Example("wan_optimization_bad_values.xml"));
  // The comment goes just before the section, so input that stopped at the control would lose the
  // section and its three warnings. The space after \x1a is needed: without it the b would be read
  // as another hex digit. The example must contain this exact tag, or substr throws.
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
    // Each line of the error output must carry the program's prefix. After a last line without a
    // line end, find gives npos, and adding 1 wraps it to 0; without the break the loop would
    // start again from the top for ever.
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
  // The two spellings of help are compared with each other rather than with fixed text, so the
  // wording can change freely as long as both print the same.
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
  // JSON arrays compare in order, so the keys must come in this alphabetical order. Nothing is
  // stored yet, hence all five are listed.
  EXPECT_EQ(Show()["defaults"], nlohmann::json({"components", "database_path", "enabled",
                                                "max_disk_cache_size_mb", "protocols"}));
  EXPECT_THAT(Run({"show"}).out, HasSubstr("max_disk_cache_size_mb  1024  (host default)\n"));

  // set stores only the keys it is given; the others keep their defaults.
  Set({"max_disk_cache_size_mb=9", "components=8"});
  EXPECT_EQ(Show()["defaults"], nlohmann::json({"database_path", "enabled", "protocols"}));
  std::string text = Run({"show"}).out;
  // The line end directly after 9 shows that a stored value carries no mark.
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
  // Without a real difference between the two states, the undo checks below would pass even if
  // undo did nothing.
  ASSERT_NE(imported, before);

  ToolRun dry = Run({"undo", "--dry-run", "--json"});
  EXPECT_EQ(dry.status, 0) << dry.err;
  // Old and new are seen from the undo: old is the 2048 that the store holds now, new the 5 that
  // would come back.
  EXPECT_EQ(Json(dry)["changes"][2],
            nlohmann::json({{"key", "max_disk_cache_size_mb"}, {"old", 2048}, {"new", 5}}));
  EXPECT_EQ(ReadBytes(store()), imported);

  ToolRun undo = Run({"undo"});
  EXPECT_EQ(undo.status, 0) << undo.err;
  EXPECT_THAT(undo.out, HasSubstr("max_disk_cache_size_mb: 2048 \u2192 5\n"));
  EXPECT_EQ(ReadBytes(store()), before);
  // A second undo takes the first back.
  EXPECT_EQ(Run({"undo"}).status, 0);
  // Undo has to keep the state it replaces, so repeating it switches between the two states
  // instead of going further back.
  EXPECT_EQ(ReadBytes(store()), imported);
}

TEST_F(UndoTest, UndoOfTheFirstChangeRemovesTheStoreAgain) {
  // With no earlier change to take back, undo exits 2. After the set, the earlier state is that no
  // store existed, so undo must delete the file, not leave an empty one.
  EXPECT_EQ(Run({"undo"}).status, 2);
  Set({"enabled=0"});
  ASSERT_TRUE(fs::exists(store()));
  EXPECT_EQ(Run({"undo"}).status, 0);
  EXPECT_FALSE(fs::exists(store()));
}

}  // namespace
}  // namespace tools_test
