// check and the findings of import --dry-run: what the module would read
// otherwise than a person reads it, each with its line.
#include <algorithm>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tool_fixture.h"

namespace tools_test {
namespace {

using ::testing::HasSubstr;
using testing_support::ReadBytes;

// Lines of the example once the export has added its section:
// 9 partial_configuration, 42 wan_optimization, 43 enabled, 44..47 the
// protocols, 48 max_disk_cache_size_mb.
class CheckTest : public ToolTest {
 protected:
  // The export runs against the test's own copy of the example, so the line numbers the tests
  // expect hold only if it adds its section as listed above. The ASSERT is fatal: when the export
  // fails, gtest skips the test body instead of reporting wrong lines.
  void SetUp() override {
    ToolTest::SetUp();
    exported_ = Example("quorvane_configuration.xml");
    ToolRun run = Run({"export", exported_.string()});
    ASSERT_EQ(run.status, 0) << run.err;
  }

  // The exported file with each `from` replaced by `to`.
  fs::path Edited(const std::string& from, const std::string& to) const {
    // Replacing all occurrences renames an element's start and end tag together, so "enabled>"
    // leaves the XML well formed. The result always goes to edited.xml, so a caller is done with
    // one edited file before it asks for the next. A `from` that does not occur gives an unedited
    // copy without complaint.
    std::string text = ReadBytes(exported_);
    // The search goes on after the inserted text, not at it. Some edits contain what they replace,
    // as "<web_filter>" becoming "<web_filter><wan_optimization/>", and would otherwise be matched
    // again without end.
    for (std::string::size_type at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
      text.replace(at, from.size(), to);
    }
    return ConfigFile("edited.xml", text);
  }

  fs::path exported_;
};

// An edit may add a line break only at or after the place it is reported for, otherwise `line`
// would no longer agree with the numbering of the export.
struct Edit {
  const char* from;
  const char* to;
  const char* kind;
  int line;
  const char* says;  // part of the message
};

const Edit kEdits[] = {
    {"max_disk_cache_size_mb>", "max_disk_cach_size_mb>", "unknown_element", 48,
     "did you mean max_disk_cache_size_mb?"},
    {">1024<", ">2 GB<", "number_not_plain", 48, "is read as 2"},
    {">1024<", ">-1<", "number_not_plain", 48, "is read as 4294967295"},
    {">1024<", ">99999999999<", "number_not_plain", 48, "is read as 2147483647"},
    // The first number past the largest: no digit overflows 2^31 on the way.
    {">1024<", ">2147483648<", "number_not_plain", 48, "is read as 2147483647: out of range"},
    {">1024<", ">0x400<", "number_not_plain", 48, "is read as 0"},
    {">1024<", "><", "number_not_plain", 48, "is read as 0"},
    {">1</support", ">0</support", "all_protocols_off", 42, "all four on"},
    {"<partial_configuration>1", "<partial_configuration>yes", "full_reset", 9, "database_path"},
    {"<enabled>1", "<enabled>on", "flag_not_boolean", 43, "is read as 0"},
    {"enabled>", "Enabled>", "case_or_prefix", 43, "letter case"},
    {"enabled>", "enabled_by_policy>", "case_or_prefix", 43, "begins with a known tag"},
    {"<support_ftp>1", "<support_ftp>\n1<!-- x --><y/>", "text_beside_elements", 47,
     "none of the elements"},
    {"wan_optimization>", "wan_optimization_old>", "section_prefix", 42, "does not store"},
    {"</quorvane_configuration>",
     "<partial_configuration>1</partial_configuration></quorvane_configuration>",
     "partial_configuration_after_section", 50, "next import"},
    {"<web_filter>", "<web_filter><wan_optimization/>", "section_misplaced", 20, "not"},
};

TEST_F(CheckTest, EachEditIsReportedWithItsLineByCheckAndByTheDryRun) {
  ASSERT_FALSE(fs::exists(store()));
  for (const Edit& edit : kEdits) {
    SCOPED_TRACE(std::string(edit.from) + " -> " + edit.to);
    fs::path file = Edited(edit.from, edit.to);
    std::string file_before = ReadBytes(file);
    // The command is taken by value because the elements of an initializer list are const and the
    // file's name still has to be appended.
    for (std::vector<std::string> command :
         {std::vector<std::string>{"check", "--json"},
          std::vector<std::string>{"import", "--dry-run", "--json"}}) {
      command.push_back(file.string());
      ToolRun run = Run(command);
      nlohmann::json out = Json(run);
      bool found = false;
      // One edit may cause several findings, so others are let pass; what counts is that one has
      // both the kind and the line. The message is compared only for such a match, so a wrong text
      // fails apart from a missing finding.
      for (const nlohmann::json& finding : out["findings"]) {
        if (finding["kind"] == edit.kind && finding["line"] == edit.line) {
          found = true;
          EXPECT_THAT(finding["message"].get<std::string>(), HasSubstr(edit.says));
        }
      }
      EXPECT_TRUE(found) << command[0] << ": " << out.dump(1);
      // Only check promises status 3 for findings here; the status of the dry run is not looked
      // at.
      if (command[0] == "check") {
        EXPECT_EQ(run.status, 3) << run.err;
      }
    }
    EXPECT_EQ(ReadBytes(file), file_before);
  }
  // Checked once after all edits: neither command, the dry run of an import included, may have
  // made the store or the log.
  EXPECT_FALSE(fs::exists(store()));
  EXPECT_FALSE(fs::exists(log()));
}

// An element inside a flag is no text beside elements: the flag has no
// text at all, and each finding says only what the module does with it.
TEST_F(CheckTest, AnElementInsideAFlagIsNotTakenForText) {
  const fs::path file = Edited("<enabled>1</enabled>", "<enabled><value>1</value></enabled>");
  for (std::vector<std::string> command :
       {std::vector<std::string>{"check", "--json"},
        std::vector<std::string>{"import", "--dry-run", "--json"}}) {
    command.push_back(file.string());
    const nlohmann::json out = Json(Run(command));
    std::vector<std::string> kinds;
    for (const nlohmann::json& finding : out["findings"]) kinds.push_back(finding["kind"]);
    // Sorted because the order of the two does not matter here. The whole list is compared, so an
    // added text_beside_elements would fail the test.
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, (std::vector<std::string>{"case_or_prefix", "flag_not_boolean"}))
        << command[0] << ": " << out.dump(1);
  }
}

TEST_F(CheckTest, TheExampleAndItsExportCheckClean) {
  fs::path plain = ConfigFile(
      "plain.xml", ReadBytes(fs::path(MAVRELON_EXAMPLES_DIR) / "quorvane_configuration.xml"));
  // The plain copy lacks the section that the export adds, so a file without any section must be
  // as free of findings as one with it.
  for (const fs::path& file : {plain, exported_}) {
    ToolRun run = Run({"check", "--json", file.string()});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    nlohmann::json out = Json(run);
    EXPECT_EQ(out["findings"], nlohmann::json::array());
    EXPECT_EQ(out["loaded"], true);
    EXPECT_EQ(out["ok"], true);
  }
}

TEST_F(CheckTest, ASecondSectionAndEnabledWithoutTheComponent) {
  ASSERT_EQ(Run({"export", exported_.string()}).status, 0);
  for (const char* dry_run : {"", "--dry-run"}) {
    std::vector<std::string> command = {std::string(*dry_run ? "import" : "check"), "--json"};
    if (*dry_run) command.emplace_back(dry_run);
    command.push_back(exported_.string());
    nlohmann::json out = Json(Run(command));
    ASSERT_EQ(out["findings"].size(), 1u) << out.dump(1);
    EXPECT_EQ(out["findings"][0]["kind"], "more_than_one_section");
    EXPECT_EQ(out["findings"][0]["line"], 50);
  }
  // With these components each section's enabled flag is reported too. The findings are expected
  // in the order of their lines, 43, 50, 51, which puts the repeated section between the two
  // flags.
  Set({"components=3"});
  nlohmann::json out = Json(Run({"import", "--dry-run", "--json", exported_.string()}));
  ASSERT_EQ(out["findings"].size(), 3u) << out.dump(1);
  EXPECT_EQ(out["findings"][0]["kind"], "enabled_not_installed");
  EXPECT_EQ(out["findings"][0]["line"], 43);
  EXPECT_EQ(out["findings"][1]["kind"], "more_than_one_section");
  EXPECT_EQ(out["findings"][2]["kind"], "enabled_not_installed");
  EXPECT_EQ(out["findings"][2]["line"], 51);
}

TEST_F(CheckTest, HumanOutputNamesFileLineAndColumn) {
  fs::path file = Edited("max_disk_cache_size_mb>", "max_disk_cach_size_mb>");
  ToolRun run = Run({"check", file.string()});
  EXPECT_EQ(run.status, 3);
  EXPECT_THAT(run.out, HasSubstr(file.string() + ":48:9: no rule reads <max_disk_cach_size_mb>"));
}

// An element of the section whose path is one wide character longer than the
// module holds is passed over, and said so; at the longest it holds it is read.
TEST_F(CheckTest, APathLongerThanTheModuleHoldsIsReportedAsPassedOver) {
  // These are 41 characters, and "enabled_" takes 8 more, so 210 x's make a path of 259 and 211
  // make one of 260. Changing either name is allowed for by section.size(), but the 8 has to
  // follow the prefix.
  const std::string section = "\\quorvane_configuration\\wan_optimization\\";
  for (std::size_t length : {259u, 260u}) {
    SCOPED_TRACE(length);
    const std::string name = "enabled_" + std::string(length - section.size() - 8, 'x');
    nlohmann::json out = Json(Run({"check", "--json", Edited("enabled>", name + ">").string()}));
    std::vector<std::string> kinds;
    for (const nlohmann::json& finding : out["findings"]) {
      // Only the renamed flag's own line is judged, and it must have exactly one finding: too long
      // a path is not also reported as a known tag's prefix.
      if (finding["line"] == 43) kinds.push_back(finding["kind"]);
    }
    EXPECT_EQ(kinds, std::vector<std::string>{length == 260 ? "path_too_long" : "case_or_prefix"})
        << out.dump(1);
  }
}

struct Unloadable {
  const char* name;
  std::string text;  // empty: made by the test
  const char* says;
  // Zero where no line is expected; the test then leaves the line unchecked.
  int line;
};

TEST_F(CheckTest, AFileThatDoesNotLoadSaysWhyAndWhere) {
  std::string deep;
  // One level more than the 256 allowed.
  for (int i = 0; i < 257; ++i) deep += "<a>";
  for (int i = 0; i < 257; ++i) deep += "</a>";
  std::string deep_nodes;
  // The nesting stays under 256, so the depth limit does not refuse this file. The 2000 small
  // nodes at the bottom do: at about 255 levels each, their depths add up to some half a million.
  for (int i = 0; i < 255; ++i) deep_nodes += "<a>";
  for (int i = 0; i < 2000; ++i) deep_nodes += "<!>";
  for (int i = 0; i < 255; ++i) deep_nodes += "</a>";
  std::string many_attributes = "<r>";
  // Each element has 256 attributes, all with different names, which makes 256 * 255 / 2 = 32640
  // pairs. Forty elements bring that to 1305600, while depth and nesting stay small.
  for (int e = 0; e < 40; ++e) {
    many_attributes += "<e";
    for (int i = 0; i < 256; ++i) many_attributes += " a" + std::to_string(i) + "=''";
    many_attributes += "/>";
  }
  many_attributes += "</r>";
  std::string broken = ReadBytes(exported_);
  broken.erase(broken.find("</support_mapi>"), std::string("</support_mapi>").size());
  const Unloadable cases[] = {
      {"missing.xml", "", "does not exist", 0},
      {"short.xml", "<a>", "empty", 0},
      {"deep.xml", deep, "deeper than 256", 0},
      {"deep-nodes.xml", deep_nodes, "the depths of its nodes add up to more than", 0},
      {"attributes.xml", many_attributes, "pairs for the parser to compare", 0},
      {"broken.xml", broken, "not well-formed XML: Error reading end tag", 49},
      // Text without an element is not XML; nothing but blanks says so.
      {"passwd.xml", "root:x:0:0:root:/root:/bin/bash\n", "not XML: the file holds no element", 0},
      {"blank.xml", "    \n\n", "nothing but white space", 0},
  };
  for (const Unloadable& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path file = dir_ / c.name;
    if (!c.text.empty()) ConfigFile(c.name, c.text);
    ToolRun run = Run({"check", "--json", file.string()});
    // Status 2 stands for a file that is not loaded, against 3 for one that loads with findings
    // and 0 for one without.
    EXPECT_EQ(run.status, 2);
    nlohmann::json out = Json(run);
    EXPECT_EQ(out["loaded"], false);
    ASSERT_EQ(out["findings"].size(), 1u);
    EXPECT_EQ(out["findings"][0]["kind"], "not_loaded");
    EXPECT_THAT(out["findings"][0]["message"].get<std::string>(), HasSubstr(c.says));
    if (c.line != 0) {
      EXPECT_EQ(out["findings"][0]["line"], c.line);
    }
    // An import and its dry run say why, where, as check does, and name it.
    const std::string said = Run({"check", file.string()}).out;
    // What check prints before this phrase is the reason with its place, and import has to repeat
    // it word for word. If the phrase were reworded, `why` would be the whole output and the
    // comparison below would fail.
    const std::string why = said.substr(0, said.find("; the module cannot load it"));
    EXPECT_THAT(why, Not(HasSubstr("Error document empty")));
    for (const std::vector<std::string>& import :
         {std::vector<std::string>{"import"}, std::vector<std::string>{"import", "--dry-run"}}) {
      std::vector<std::string> arguments = import;
      arguments.push_back(file.string());
      ToolRun imported = Run(arguments);
      EXPECT_EQ(imported.status, 2);
      EXPECT_THAT(imported.err,
                  HasSubstr("could not load " + why + " (check " + file.string() + " says more)"));
    }
  }
  ToolRun folder = Run({"check", dir_.path().string()});
  EXPECT_EQ(folder.status, 2);
  EXPECT_THAT(folder.out, HasSubstr("folder"));
  // Told from what the loader saw, without opening it: a pipe would wait
  // for a writer forever.
  const fs::path pipe = testing_support::NotARegularFile(dir_.path());
  ToolRun piped = Run({"check", pipe.string()});
  EXPECT_EQ(piped.status, 2);
  EXPECT_THAT(piped.out, HasSubstr("not a regular file"));
}

TEST_F(CheckTest, AParserThatStopsShortIsReportedWhereItStopped) {
  // Before any element: the module does not load the file at all.
  fs::path file = ConfigFile("doctype.xml",
                             "<!DOCTYPE quorvane_configuration [\n<!ENTITY a \"b\">\n]>\n"
                             "<quorvane_configuration/>\n");
  // The parser gives up on the line of "]>", the third, before it has seen the root element; hence
  // status 2 and not 3.
  ToolRun run = Run({"check", "--json", file.string()});
  EXPECT_EQ(run.status, 2) << run.err;
  nlohmann::json out = Json(run);
  ASSERT_EQ(out["findings"].size(), 1u) << out.dump(1);
  EXPECT_EQ(out["findings"][0]["kind"], "not_loaded");
  EXPECT_EQ(out["findings"][0]["line"], 3);

  // After the root: the import reads what came before, the export refuses.
  file = ConfigFile("after.xml", "<quorvane_configuration/>\ntext after the root\n");
  run = Run({"check", "--json", file.string()});
  // The root was read before the stray text, so the file counts as loaded and the finding gives
  // status 3.
  EXPECT_EQ(run.status, 3) << run.err;
  out = Json(run);
  ASSERT_EQ(out["findings"].size(), 1u) << out.dump(1);
  EXPECT_EQ(out["findings"][0]["kind"], "stopped_short");
  EXPECT_EQ(out["findings"][0]["line"], 2);

  // Loaded whole by the parser, but not kept as written.
  file = ConfigFile("stylesheet.xml",
                    "<?xml-stylesheet href=\"a.xsl\"?>\n<quorvane_configuration/>\n");
  run = Run({"check", "--json", file.string()});
  EXPECT_EQ(run.status, 3) << run.err;
  out = Json(run);
  ASSERT_EQ(out["findings"].size(), 1u) << out.dump(1);
  EXPECT_EQ(out["findings"][0]["kind"], "not_kept_whole");
}

TEST_F(CheckTest, StandardInputIsCheckedLikeAFile) {
  std::string text = ReadBytes(Edited(">1024<", ">-1<"));
  // The same edit as in the table, so line and column must come out as for a file, with <stdin> in
  // place of the name.
  ToolRun run = RunWithInput({"check", "-"}, text);
  EXPECT_EQ(run.status, 3) << run.err;
  EXPECT_THAT(run.out, HasSubstr("<stdin>:48:9: <max_disk_cache_size_mb> '-1'"));
}

}  // namespace
}  // namespace tools_test
