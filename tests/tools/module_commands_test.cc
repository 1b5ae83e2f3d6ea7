// export, import, import --dry-run and temp-import, through the real module
// and the real host library.
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tool_fixture.h"

namespace tools_test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing_support::ReadBytes;

using RoundTripTest = ToolTest;

// The settings go through a full circle: stored, exported into a copy of the example, overwritten,
// then read back by an import. Protocols are a bit mask, with http as 1 and ftp as 8, so http,ftp
// is written as two support_ elements set to 1 and comes back as 9.
TEST_F(RoundTripTest, ImportRestoresWhatExportWrote) {
  Set({"enabled=0", "protocols=http,ftp", "max_disk_cache_size_mb=512",
       "database_path=/srv/quorvane/wan.db"});
  fs::path file = Example("quorvane_configuration.xml");

  ToolRun exported = Run({"export", file.string()});
  ASSERT_EQ(exported.status, 0) << exported.err;
  EXPECT_THAT(exported.err,
              HasSubstr("as the last child of the root element <quorvane_configuration>"));
  std::string text = ReadBytes(file);
  // One unbroken substring checks several things at once: the order and indentation of the
  // elements, that no path element stands among them, and, because the root's end tag follows
  // directly, that the section is the last child.
  EXPECT_THAT(text, HasSubstr(testing_support::AsTextFile(
                        "    <wan_optimization>\n"
                        "        <enabled>0</enabled>\n"
                        "        <support_http>1</support_http>\n"
                        "        <support_cifs>0</support_cifs>\n"
                        "        <support_mapi>0</support_mapi>\n"
                        "        <support_ftp>1</support_ftp>\n"
                        "        <max_disk_cache_size_mb>512</max_disk_cache_size_mb>\n"
                        "    </wan_optimization>\n"
                        "</quorvane_configuration>")));
  // The example's own content has to survive the export exactly, down to the space before the
  // slash.
  EXPECT_THAT(text, HasSubstr("<proxy host=\"proxy.branch.example\" port=\"8080\" />"));

  // Each setting the exported section carries gets a different value here, so the checks after the
  // import cannot pass on what was already stored. database_path is not set again and keeps its
  // first value.
  Set({"enabled=1", "protocols=all", "max_disk_cache_size_mb=1"});
  ToolRun imported = Run({"import", "--show", file.string()});
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_THAT(imported.err, HasSubstr("imported the wan_optimization section of " + file.string()));
  EXPECT_THAT(imported.out, HasSubstr("max_disk_cache_size_mb  512\n"));

  nlohmann::json shown = Show();
  EXPECT_EQ(shown["enabled"], 0);
  EXPECT_EQ(shown["protocols"], 9);
  EXPECT_EQ(shown["max_disk_cache_size_mb"], 512);
  // The example is a partial configuration: the path that export leaves out
  // stays as stored.
  EXPECT_EQ(shown["database_path"], "/srv/quorvane/wan.db");
}

// A blank file is nothing worth keeping: the module writes its section alone
// there, and the tool says where that leaves it.
TEST_F(RoundTripTest, ExportToABlankFileWarnsThatImportWillNotApplyIt) {
  fs::path file = ConfigFile("blank.xml", "\n");
  ToolRun exported = Run({"export", file.string()});
  ASSERT_EQ(exported.status, 0) << exported.err;
  EXPECT_THAT(exported.err, HasSubstr("at the top level"));

  // Stored after the export, so the 3 is nowhere in the file. An import that did apply the
  // top-level section would replace it, and the last check would fail.
  Set({"max_disk_cache_size_mb=3"});
  ToolRun imported = Run({"import", file.string()});
  // Finding no section is not a failure: the status stays 0 and only the message tells that
  // nothing was stored.
  EXPECT_EQ(imported.status, 0) << imported.err;
  EXPECT_THAT(imported.err, HasSubstr(kNotFoundLine));
  EXPECT_THAT(imported.err, HasSubstr("nothing was imported"));
  EXPECT_EQ(Show()["max_disk_cache_size_mb"], 3);
}

// The parent folder does not exist, so the file cannot be created. The export must neither make
// the folder nor report success.
TEST_F(RoundTripTest, ExportThatCannotSaveExitsWith2) {
  fs::path file = dir_ / "no_such_folder" / "host.xml";
  ToolRun run = Run({"export", file.string()});
  EXPECT_EQ(run.status, 2);
  EXPECT_THAT(run.err, HasSubstr("could not save " + file.string()));
  EXPECT_FALSE(fs::exists(file));
}

using ImportTest = ToolTest;

// Status 3 means the import went through although some values drew warnings: the settings are
// still stored, as the checks at the end show. Without --show, standard output stays empty and all
// messages go to standard error.
TEST_F(ImportTest, BadValuesExitWith3AndWarnOnStandardError) {
  fs::path file = Example("wan_optimization_bad_values.xml");
  ToolRun run = Run({"import", file.string()});
  EXPECT_EQ(run.status, 3);
  for (const char* warning : kBadValueWarnings) EXPECT_THAT(run.err, HasSubstr(warning));
  EXPECT_THAT(run.err, HasSubstr("with 3 value warnings"));
  EXPECT_EQ(run.out, "");

  nlohmann::json shown = Show();
  EXPECT_EQ(shown["enabled"], 0);
  EXPECT_EQ(shown["protocols"], 3);
  EXPECT_EQ(shown["max_disk_cache_size_mb"], 2048);
  EXPECT_EQ(shown["database_path"], "");
}

// Both imports write to the same log. The first leaves ImportConfig: lines there, so a tool that
// printed the whole log after the second run, instead of what that run added, would show them
// again.
TEST_F(ImportTest, PrintsOnlyTheLinesOfThisImport) {
  fs::path bad = Example("wan_optimization_bad_values.xml");
  ASSERT_EQ(Run({"import", bad.string()}).status, 3);
  fs::path none =
      ConfigFile("none.xml", "<quorvane_configuration><web_filter/></quorvane_configuration>");

  ToolRun run = Run({"import", none.string()});
  EXPECT_EQ(run.status, 0);
  EXPECT_THAT(run.err, HasSubstr(kNotFoundLine));
  EXPECT_THAT(run.err, Not(HasSubstr("ImportConfig:")));
  // The log keeps both imports' lines.
  EXPECT_THAT(ReadBytes(log()), HasSubstr("ImportConfig:"));
}

// No store exists when the test starts, so a run that fails to load its file must not create one
// as a side effect.
TEST_F(ImportTest, MissingFileExitsWith2AndLeavesTheStoreAlone) {
  fs::path file = dir_ / "missing.xml";
  ToolRun run = Run({"import", file.string()});
  EXPECT_EQ(run.status, 2);
  EXPECT_THAT(run.err, HasSubstr("could not load " + file.string()));
  EXPECT_FALSE(fs::exists(store()));
}

// The same file makes import exit with 3 and store 2048. temp-import exits with 0, says that it
// found no section, and leaves the 9 in place.
TEST_F(ImportTest, TempImportChangesNothing) {
  Set({"max_disk_cache_size_mb=9"});
  fs::path file = Example("wan_optimization_bad_values.xml");
  ToolRun run = Run({"temp-import", file.string()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.err, HasSubstr(kNotFoundLine));
  EXPECT_EQ(Show()["max_disk_cache_size_mb"], 9);
}

// The log is how the import tells what it found; one that cannot be written
// leaves nothing to tell it by, and nothing is said or stored as if it had.
TEST_F(ImportTest, ALogThatCannotBeWrittenIsExit2AndTellsNothingFound) {
  Set({"max_disk_cache_size_mb=9"});
  const std::string stored = ReadBytes(store());
  // A folder in the log's place cannot be opened for writing by any user, root included, which a
  // read-only file would not ensure.
  const fs::path folder = dir_ / "logdir";
  fs::create_directory(folder);
  // With a writable log these three would end in different ways: no section found, value warnings,
  // and a plain import. Here they must all end alike, with status 2 and none of the usual outcome
  // messages.
  const fs::path files[] = {
      ConfigFile("nosec.xml", "<quorvane_configuration><other/></quorvane_configuration>\n"),
      Example("wan_optimization_bad_values.xml"),
      Example("quorvane_configuration.xml"),
  };
  for (const fs::path& file : files) {
    for (const char* command : {"import", "temp-import"}) {
      SCOPED_TRACE(std::string(command) + " " + file.filename().string());
      const ToolRun run = Run({command, "--log", folder.string(), file.string()});
      EXPECT_EQ(run.status, 2);
      EXPECT_THAT(run.err, HasSubstr("the log " + folder.string() + " could not be written"));
      EXPECT_THAT(run.err, Not(HasSubstr("already matched")));
      EXPECT_THAT(run.err, Not(HasSubstr("has no wan_optimization section")));
      EXPECT_THAT(run.err, Not(HasSubstr("imported the")));
      EXPECT_EQ(ReadBytes(store()), stored);
    }
  }
}

// Text from the file reaches the log and standard error escaped: C1 controls
// (U+009B is a terminal's CSI) and the Unicode line and paragraph separators
// as the C0 controls are.
TEST_F(ImportTest, ControlCharactersFromTheFileAreEscaped) {
  // The characters are written as numeric references, so the file itself is plain ASCII and the
  // raw characters first appear when the parser resolves them. The result is no valid value for
  // enabled, hence the warning that quotes it and status 3.
  const fs::path file = ConfigFile(
      "controls.xml",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<quorvane_configuration><wan_optimization><enabled>&#x9b;2J&#x85;&#x2028;&#x2029;&#x1b;"
      "</enabled></wan_optimization></quorvane_configuration>");
  const ToolRun run = Run({"import", file.string()});
  EXPECT_EQ(run.status, 3) << run.err;
  const std::string escaped = "(\\u009b2J\\u0085\\u2028\\u2029\\x1b)";
  for (const std::string& text : {ReadBytes(log()), run.err}) {
    EXPECT_THAT(text, HasSubstr(escaped));
    // These are the UTF-8 bytes of the same characters: U+009B is C2 9B, U+0085 is C2 85, and
    // U+2028 and U+2029 are E2 80 A8 and E2 80 A9.
    for (const char* raw : {"\xc2\x9b", "\xc2\x85", "\xe2\x80\xa8", "\xe2\x80\xa9", "\x1b"})
      EXPECT_THAT(text, Not(HasSubstr(raw)));
  }
}

// Only a 0 from the module is committed: whatever a module that reports a
// failure stored on the way stays out of the store.
TEST_F(ImportTest, AnImportTheModuleReportsAsFailedIsNotCommitted) {
  Set({"max_disk_cache_size_mb=9"});
  const std::string stored = ReadBytes(store());
  const fs::path file = Example("quorvane_configuration.xml");
  for (const char* command : {"import", "temp-import"}) {
    SCOPED_TRACE(command);
    const ToolRun run = Run({"--module", STUB_MODULE_FAILING_PATH, command, file.string()});
    EXPECT_EQ(run.status, 2);
    EXPECT_THAT(run.err, HasSubstr("the import gave the unknown result 1"));
    // Compared byte for byte, so even a rewrite of the store with equal settings in another layout
    // would be noticed.
    EXPECT_EQ(ReadBytes(store()), stored);
  }
}

using DryRunTest = ToolTest;

TEST_F(DryRunTest, PrintsChangesAndTouchesNeitherStoreNorLog) {
  fs::path file = Example("wan_optimization_bad_values.xml");
  ASSERT_EQ(Run({"import", file.string()}).status, 3);  // a log to keep intact
  // The import above has just stored the file's own values, so a dry run now would find nothing to
  // change. Each of the four settings is moved away from them to get four lines of changes.
  Set({"enabled=1", "protocols=http", "max_disk_cache_size_mb=5", "database_path=/srv/wan.db"});
  // Taken after Set, which writes the store itself. The list of entries also catches a new file
  // beside the store, which comparing the two known files would miss.
  const std::string store_before = ReadBytes(store());
  const std::string log_before = ReadBytes(log());
  const auto entries_before = dir_.Entries();

  ToolRun run = Run({"import", "--dry-run", file.string()});
  EXPECT_EQ(run.status, 3);
  // Each line gives the stored value, then the file's. Protocols show their names and the mask:
  // http is 1, and with cifs, which is 2, it makes 3. An empty path is shown as a pair of quotes.
  EXPECT_EQ(run.out,
            "enabled: on (1) \u2192 off (0)\n"
            "protocols: http (1) \u2192 http, cifs (3)\n"
            "max_disk_cache_size_mb: 5 \u2192 2048\n"
            "database_path: /srv/wan.db \u2192 \"\"\n");
  for (const char* warning : kBadValueWarnings) EXPECT_THAT(run.err, HasSubstr(warning));
  EXPECT_THAT(run.err, HasSubstr("4 settings would change, with 3 value warnings"));

  EXPECT_EQ(ReadBytes(store()), store_before);
  EXPECT_EQ(ReadBytes(log()), log_before);
  EXPECT_EQ(dir_.Entries(), entries_before);
  EXPECT_TRUE(fs::is_empty(temp())) << "the scratch copy was left behind";
}

// With no store the old value is the default, 1024. The section names one setting, so only that
// one gets a line, and neither a store nor a log may appear.
TEST_F(DryRunTest, WithoutAStoreComparesWithTheDefaultsAndCreatesNone) {
  fs::path file = ConfigFile("cache.xml",
                             "<quorvane_configuration><wan_optimization>"
                             "<max_disk_cache_size_mb>64</max_disk_cache_size_mb>"
                             "</wan_optimization></quorvane_configuration>");
  ToolRun run = Run({"import", "--dry-run", file.string()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "max_disk_cache_size_mb: 1024 \u2192 64\n");
  EXPECT_FALSE(fs::exists(store()));
  EXPECT_FALSE(fs::exists(log()));
  EXPECT_TRUE(fs::is_empty(temp()));
}

TEST_F(DryRunTest, MissingFileExitsWith2) {
  ToolRun run = Run({"import", "--dry-run", (dir_ / "missing.xml").string()});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  // The failing run must also leave no scratch copy in the temporary folder.
  EXPECT_TRUE(fs::is_empty(temp()));
}

// Every subcommand that needs the module refuses one it cannot use, naming it.
class ModuleTest : public ToolTest, public ::testing::WithParamInterface<const char*> {};

// The host file's bytes matter for export, which would write to it, and the absent store matters
// for the imports.
TEST_P(ModuleTest, MissingModuleExitsWith2NamingThePath) {
  fs::path file = Example("quorvane_configuration.xml");
  const std::string before = ReadBytes(file);
  const std::string module = (dir_ / "nowhere" / "libmavrelon.so").string();
  ToolRun run = Run({GetParam(), "--module", module, file.string()});
  EXPECT_EQ(run.status, 2);
  EXPECT_THAT(run.err, HasSubstr("cannot load the module " + module));
  EXPECT_EQ(ReadBytes(file), before);
  EXPECT_FALSE(fs::exists(store()));
}

TEST_P(ModuleTest, LibraryWithoutTheEntryPointsExitsWith2) {
  // The host library is a real shared library, but no module.
  const std::string library =
      (fs::path(QUORVANE_CONFIG_PATH).parent_path() / MAVRELON_HOST_LIBRARY_NAME).string();
  // This library loads, so the refusal comes from looking up the entry points. ExportToXml is
  // named even when the command is an import. The option stands before the command here and after
  // it in the test above, so both places are covered.
  ToolRun run =
      Run({"--module", library, GetParam(), Example("quorvane_configuration.xml").string()});
  EXPECT_EQ(run.status, 2);
  EXPECT_THAT(run.err, HasSubstr("the module " + library + " has no entry point ExportToXml"));
}

// Each name reaches the tests through GetParam and is passed to the tool as its command.
INSTANTIATE_TEST_SUITE_P(Subcommands, ModuleTest,
                         ::testing::Values("export", "import", "temp-import"));

}  // namespace
}  // namespace tools_test
