// The findings against the module itself: mutations of a real host file, each
// checked and imported in one dry run, must agree with what the module did.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tool_fixture.h"

namespace tools_test {
namespace {

using testing_support::ReadBytes;

class FindingsSweepTest : public ToolTest {
 protected:
  // The exported example, with a database_path in its section.
  std::string HostFile() {
    fs::path file = Example("quorvane_configuration.xml");
    ToolRun run = Run({"export", file.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    std::string text = ReadBytes(file);
    text.insert(text.find("    </wan_optimization>"),
                "        <database_path>/srv/wan.db</database_path>\n");
    return text;
  }

  // One dry run of text; the properties that tie its findings to the
  // module's own result, warnings and stored record.
  void Agree(const std::string& text) {
    SCOPED_TRACE(text);
    ToolRun run = Run({"import", "--dry-run", "--json", ConfigFile("m.xml", text).string()});
    nlohmann::json out = Json(run);
    ASSERT_TRUE(out.contains("findings")) << run.err;
    const nlohmann::json& findings = out["findings"];
    bool loaded = out["module_result"] == 0;
    EXPECT_EQ(out["loaded"], loaded);
    if (!loaded) {
      ASSERT_EQ(findings.size(), 1u);
      EXPECT_EQ(findings[0]["kind"], "not_loaded");
      return;
    }
    bool reset = false;
    for (const nlohmann::json& finding : findings) reset = reset || finding["kind"] == "full_reset";
    for (const nlohmann::json& warning : out["warnings"]) {
      bool named = false;
      for (const nlohmann::json& finding : findings)
        named = named || finding["path"] == warning["path"];
      EXPECT_TRUE(named) << "no finding for " << warning.dump();
    }
    if (findings.empty()) {
      EXPECT_EQ(out["warnings"], nlohmann::json::array());
      // errno on POSIX: the module sets only 87, other values are left over.
      EXPECT_NE(out["last_error"], 87);
    }
    const nlohmann::json& predicted = out["would_store"];
    if (predicted.is_null()) {
      EXPECT_EQ(out["changes"], nlohmann::json::array());
      return;
    }
    for (const char* key : {"enabled", "protocols", "max_disk_cache_size_mb"})
      EXPECT_EQ(out["settings"][key], predicted[key]) << key;
    // A number that the module stores as it is written is plain.
    const std::string stored_size =
        std::to_string(out["settings"]["max_disk_cache_size_mb"].get<std::uint32_t>());
    for (const nlohmann::json& finding : findings) {
      if (finding["kind"] == "number_not_plain") {
        EXPECT_NE(finding["value"], stored_size) << finding.dump();
      }
    }
    if (!reset) {
      EXPECT_EQ(out["settings"]["database_path"], predicted["database_path"]);
    }
  }
};

TEST_F(FindingsSweepTest, EveryLineLeftOut) {
  std::string text = HostFile();
  Agree(text);
  for (std::string::size_type start = 0; start < text.size();) {
    std::string::size_type end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    Agree(text.substr(0, start) + text.substr(end));
    start = end;
  }
}

TEST_F(FindingsSweepTest, EveryValueOfTheSectionAndOfPartialConfiguration) {
  std::string text = HostFile();
  const char* const values[] = {"",
                                "1",
                                "0",
                                "yes",
                                " <![CDATA[ 1 ]]>",
                                "-1",
                                "0x10",
                                "2 GB",
                                "+7",
                                "99999999999",
                                "-99999999999",
                                "1<x>0</x>",
                                "<!-- c -->1",
                                "2147483647",
                                "2147483648",
                                "-2147483648",
                                "-2147483649"};
  std::vector<std::string::size_type> starts;
  for (std::string::size_type at = text.find("<partial_configuration>"); at != std::string::npos;
       at = std::string::npos) {
    starts.push_back(at);
  }
  for (std::string::size_type at = text.find("<wan_optimization>"); at != std::string::npos;) {
    at = text.find("\n        <", at);
    if (at == std::string::npos) break;
    starts.push_back(at + 9);
    at += 1;
  }
  for (std::string::size_type start : starts) {
    std::string::size_type open_end = text.find('>', start) + 1;
    std::string::size_type close = text.find("</", open_end);
    for (const char* value : values) {
      Agree(text.substr(0, open_end) + value + text.substr(close));
    }
  }
  // The component that lets enabled through, not installed.
  Set({"components="});
  Agree(text);
}

// Section elements whose paths are as long as the module's path holds, and
// one longer: the longest is passed over by both, with everything in it. The
// names hold letters of two UTF-8 bytes, which the module counts as one wide
// character each.
TEST_F(FindingsSweepTest, PathsAtTheLongestTheModuleHolds) {
  const std::string text = HostFile();
  const std::string section = "\\quorvane_configuration\\wan_optimization\\";
  const std::string::size_type close = text.find("    </wan_optimization>");
  for (std::size_t length : {258u, 259u, 260u}) {
    for (const char* tag : {"support_ftp", "enabled", "database_path"}) {
      // In wide characters: the section's path with its backslash, the tag,
      // "_", then é (one wide character) ten times and x.
      const std::size_t padding = length - section.size() - std::string(tag).size() - 1;
      std::string name = std::string(tag) + "_";
      for (std::size_t i = 0; i < padding; ++i) name += i < 10 ? "\xC3\xA9" : "x";
      for (const std::string value : {"yes", "0", ""}) {
        SCOPED_TRACE(std::to_string(length) + " " + tag + "=" + value);
        std::string element = "        <";
        element.append(name).append(">").append(value).append("</").append(name).append(">\n");
        Agree(std::string(text).insert(close, element));
        // The same element with a child, whose path is longer still.
        std::string nested = "        <";
        nested.append(name).append("><enabled>").append(value).append("</enabled></");
        nested.append(name).append(">\n");
        Agree(std::string(text).insert(close, nested));
      }
    }
  }
}

}  // namespace
}  // namespace tools_test
