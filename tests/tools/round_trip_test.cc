// What export writes where there is no file to keep imports back, and import
// tells a script whether it applied a section.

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

using HostFileRoundTripTest = ToolTest;

// Every export that starts from no file gives one that the import applies:
// the value exported comes back over the one set since.
TEST_F(HostFileRoundTripTest, AnExportFromNoFileImportsBack) {
  struct Way {
    ExportWay export_way;
    bool to_output;
  };
  const Way ways[] = {
      {{"export -", {}}, true},
      {{"export NEW", {}}, false},
      {{"export --replace NEW", {"--replace"}}, false},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.export_way.name);
    const fs::path file = dir_.path() / (std::string(way.to_output ? "out" : "new") + "-" +
                                         std::to_string(way.export_way.flags.size()) + ".xml");
    ASSERT_FALSE(fs::exists(file));
    Set({"max_disk_cache_size_mb=777"});
    ToolRun exported = Run(ExportArguments(way.export_way, way.to_output ? fs::path("-") : file));
    ASSERT_EQ(exported.status, 0) << exported.err;
    if (way.to_output) testing_support::WriteBytes(file, exported.out);
    const std::string text = ReadBytes(file);
    EXPECT_THAT(text, StartsWith(testing_support::AsTextFile("<quorvane_configuration>\n")));
    EXPECT_EQ(CountSections(text), 1) << text;
    EXPECT_THAT(exported.err, HasSubstr("quorvane_configuration"));

    Set({"max_disk_cache_size_mb=5"});
    ToolRun imported = Run({"import", "--json", "--require-section", file.string()});
    EXPECT_EQ(imported.status, 0) << imported.err;
    nlohmann::json out = Json(imported);
    EXPECT_EQ(out["section_applied"], true);
    EXPECT_EQ(out["changed"], true);
    EXPECT_EQ(Show()["max_disk_cache_size_mb"], 777);
    EXPECT_EQ(RunWithInput({"check", "-"}, text).status, 0);
  }
}

// A file that holds something keeps it: the new section goes under its root,
// whether the file goes to standard output or is written in place.
TEST_F(HostFileRoundTripTest, AnExportIntoAFileKeepsItsRoot) {
  const fs::path host =
      ConfigFile("host.xml", "<quorvane_configuration><other/></quorvane_configuration>\n");
  ToolRun into = Run({"export", "--into", host.string(), "-"});
  ASSERT_EQ(into.status, 0) << into.err;
  ToolRun plain = Run({"export", host.string()});
  ASSERT_EQ(plain.status, 0) << plain.err;
  for (const std::string& text : {into.out, ReadBytes(host)}) {
    EXPECT_EQ(CountSections(text), 1) << text;
    EXPECT_THAT(text, HasSubstr("<other />"));
    EXPECT_EQ(text.find("<quorvane_configuration>"), text.rfind("<quorvane_configuration>"));
  }
}

// A plain export says where its section went, naming the sections a file
// already held in any letter case, as the import's rules take them.
TEST_F(HostFileRoundTripTest, APlainExportSaysWhereItsSectionWent) {
  struct Case {
    const char* name;
    const char* text;
    std::vector<std::string> says;
    const char* never;
  };
  const Case cases[] = {
      {"exact case",
       "<quorvane_configuration><wan_optimization/></quorvane_configuration>\n",
       {"the file now holds 2 wan_optimization sections", "export --replace"},
       "at the top level"},
      {"other letter case",
       "<quorvane_configuration><WAN_Optimization/></quorvane_configuration>\n",
       {"the file now holds 2 wan_optimization sections", "export --replace"},
       "at the top level"},
      {"the section alone",
       "<wan_optimization><enabled>1</enabled></wan_optimization>\n",
       {"inside the <wan_optimization> section that the file held alone",
        "where an import does not apply it"},
       "at the top level"},
      {"blank", "    \n\n", {"at the top level"}, "inside"},
      {"a root alone",
       "<quorvane_configuration/>\n",
       {"as the last child of the root element <quorvane_configuration>"},
       "now holds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = ConfigFile("file.xml", c.text);
    ToolRun run = Run({"export", file.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    for (const std::string& words : c.says) EXPECT_THAT(run.err, HasSubstr(words));
    EXPECT_THAT(run.err, Not(HasSubstr(c.never)));
  }
}

// export --replace of a file that held nothing but sections makes it a
// whole host file, which the import applies.
TEST_F(HostFileRoundTripTest, ReplacingTheSectionsOfASectionAloneGivesAHostFile) {
  const fs::path file =
      ConfigFile("alone.xml", "<wan_optimization><enabled>1</enabled></wan_optimization>\n");
  Set({"max_disk_cache_size_mb=321"});
  ToolRun run = Run({"export", "--replace", file.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string text = ReadBytes(file);
  EXPECT_THAT(text, StartsWith(testing_support::AsTextFile("<quorvane_configuration>\n")));
  EXPECT_EQ(CountSections(text), 1) << text;
  Set({"max_disk_cache_size_mb=5"});
  nlohmann::json out = Json(Run({"import", "--json", file.string()}));
  EXPECT_EQ(out["section_applied"], true);
  EXPECT_EQ(Show()["max_disk_cache_size_mb"], 321);
}

// section_applied says whether the import applied a section; with
// --require-section a file without one exits 5 and the store keeps its bytes,
// for the import and its dry run alike.
TEST_F(HostFileRoundTripTest, RequireSectionRefusesAFileWithoutOne) {
  struct Case {
    const char* name;
    const char* text;
    bool applied;
  };
  const Case cases[] = {
      {"root alone", "<quorvane_configuration/>\n", false},
      {"section alone",
       "<wan_optimization><max_disk_cache_size_mb>9</max_disk_cache_size_mb></wan_optimization>\n",
       false},
      {"other root",
       "<x><wan_optimization><max_disk_cache_size_mb>9</max_disk_cache_size_mb>"
       "</wan_optimization></x>\n",
       false},
      {"section under the root",
       "<quorvane_configuration><wan_optimization><max_disk_cache_size_mb>9"
       "</max_disk_cache_size_mb></wan_optimization></quorvane_configuration>\n",
       true},
  };
  for (const Case& c : cases) {
    for (const bool dry_run : {false, true}) {
      for (const bool require : {false, true}) {
        SCOPED_TRACE(std::string(c.name) + (dry_run ? " --dry-run" : "") +
                     (require ? " --require-section" : ""));
        Set({"max_disk_cache_size_mb=5", "enabled=0"});
        const std::string before = ReadBytes(store());
        const fs::path file = ConfigFile("file.xml", c.text);
        std::vector<std::string> arguments = {"import", "--json"};
        if (dry_run) arguments.emplace_back("--dry-run");
        if (require) arguments.emplace_back("--require-section");
        arguments.push_back(file.string());
        ToolRun run = Run(arguments);
        const int status = require && !c.applied ? 5 : 0;
        EXPECT_EQ(run.status, status) << run.err;
        nlohmann::json out = Json(run);
        EXPECT_EQ(out["status"], status);
        EXPECT_EQ(out["section_applied"], c.applied);
        const bool stored = c.applied && !dry_run;
        EXPECT_EQ(ReadBytes(store()) != before, stored);
        EXPECT_EQ(out["changed"], stored);
        if (status == 5) {
          EXPECT_THAT(run.err, HasSubstr("--require-section"));
        }
      }
    }
  }
}

}  // namespace
}  // namespace tools_test
