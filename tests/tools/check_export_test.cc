// check and export agree on the files that the export refuses, and check's
// places are where an editor that counts byte columns (vim) puts the cursor.
#include <cstring>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "mutations.h"
#include "tool_fixture.h"

namespace tools_test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing_support::ReadBytes;

// The rest of text from line:column (both from 1, the column in bytes) on,
// as vim's cursor(line, column) finds them; lines end at LF, CR LF or CR.
std::string AtPlace(std::string text, int line, int column) {
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);  // not a column
  std::string::size_type start = 0;
  for (int l = 1; l < line; ++l) {
    const std::string::size_type end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) return "(no line " + std::to_string(line) + ")";
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return text.substr(start + static_cast<std::size_t>(column) - 1);
}

// A field of a JSON object; the string "(absent)" when it has none.
nlohmann::json Field(const nlohmann::json& object, const char* key) {
  return object.contains(key) ? object[key] : nlohmann::json("(absent)");
}

class CheckPlacesTest : public ToolTest {};

// Tabs before and between the elements, letters of two and three bytes in
// names and texts before them on the same line, a byte-order mark, CR LF.
TEST_F(CheckPlacesTest, ColumnsAreByteColumnsWhereTheElementBegins) {
  const std::string body =
      "<quorvane_configuration>\n"
      "\t<partial_configuration>1</partial_configuration>\n"
      "\t<wan_optimization>\n"
      "\t\t<enabl\xC3\xA9"
      "d>1</enabl\xC3\xA9"
      "d>\t\xE2\x82\xAC\xC3\xA9<support_ftp>x</support_ftp>\n"
      "\t \t<max_disk_cache_size_mb>2 GB</max_disk_cache_size_mb>"
      "\t<Support_http>1</Support_http>\n"
      "\t</wan_optimization>\n"
      "</quorvane_configuration>\n";
  struct Variant {
    const char* name;
    std::string text;
  };
  std::string crlf;
  for (const char c : body) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  const Variant variants[] = {
      {"plain.xml", body},
      {"declared.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + body},
      {"latin1.xml", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n" + body},
      {"marked.xml", "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n" + body},
      {"crlf.xml", "<?xml version=\"1.0\"?>\r\n" + crlf},
  };
  // Each finding's element, by its kind.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"unknown_element",
       "<enabl\xC3\xA9"
       "d>"},
      {"flag_not_boolean", "<support_ftp>"},
      {"number_not_plain", "<max_disk_cache_size_mb>"},
      {"case_or_prefix", "<Support_http>"},
  };
  for (const Variant& variant : variants) {
    SCOPED_TRACE(variant.name);
    const fs::path file = ConfigFile(variant.name, variant.text);
    const ToolRun run = Run({"check", "--json", file.string()});
    const nlohmann::json out = Json(run);
    ASSERT_EQ(out["findings"].size(), expected.size()) << out.dump(1);
    for (std::size_t i = 0; i < expected.size(); ++i) {
      const nlohmann::json& finding = out["findings"][i];
      EXPECT_EQ(finding["kind"], expected[i].first);
      ASSERT_TRUE(finding["line"].is_number() && finding["column"].is_number()) << finding.dump();
      EXPECT_EQ(AtPlace(variant.text, finding["line"], finding["column"])
                    .substr(0, expected[i].second.size()),
                expected[i].second)
          << finding.dump();
    }
    // The text form gives the same places.
    const ToolRun text = Run({"check", file.string()});
    EXPECT_THAT(text.out, HasSubstr(file.string() + ":" +
                                    std::to_string(out["findings"][0]["line"].get<int>()) + ":" +
                                    std::to_string(out["findings"][0]["column"].get<int>()) +
                                    ": no rule reads"));
  }
}

TEST_F(CheckPlacesTest, AParseErrorIsPlacedInBytes) {
  const std::string text = "<a>\n\t\xC3\xA9\xC3\xA9\t<b></c>\n</a>\n";
  const nlohmann::json out = Json(Run({"check", "--json", ConfigFile("e.xml", text).string()}));
  ASSERT_EQ(out["findings"].size(), 1u) << out.dump(1);
  const nlohmann::json& finding = out["findings"][0];
  ASSERT_TRUE(finding["line"].is_number() && finding["column"].is_number()) << finding.dump();
  // TinyXML tells the end tag that does not match.
  EXPECT_EQ(AtPlace(text, finding["line"], finding["column"]).substr(0, 4), "</c>")
      << finding.dump();
}

// A file that the export refuses: check says so, with the reason and the
// place, and exits non-zero; export and export --replace give the same
// reason, leave the file as it was and point to check.
struct Refused {
  const char* name;
  std::string text;    // empty: a folder
  const char* kind;    // check's export_refusal, export's refusal
  const char* reason;  // part of both messages
  const char* at;      // what the text holds at the place given; null: no place known
};

class ExportRefusalTest : public ToolTest {};

TEST_F(ExportRefusalTest, CheckAndExportGiveTheSameReason) {
  std::string deep;
  for (int i = 0; i < 257; ++i) deep += "<a>";
  for (int i = 0; i < 257; ++i) deep += "</a>";
  // Three elements of 256 attributes are within the attribute-pair budget
  // only by the blanks after them, which the saved file leaves out.
  std::string pairs = "<quorvane_configuration>";
  for (int e = 0; e < 3; ++e) {
    pairs += "<e" + std::to_string(e);
    for (int a = 0; a < 256; ++a) pairs += " a" + std::to_string(a) + "=\"x\"";
    pairs += "/>";
  }
  pairs += std::string(2000, ' ') + "</quorvane_configuration>";
  const Refused cases[] = {
      {"feff.xml", "<a>&#xFEFF;x</a>", "not_kept_whole",
       "does not keep it as it is written (a character reference TinyXML reads as another "
       "character in <a>)",
       "&#xFEFF;"},
      {"amp.xml", "<quorvane_configuration>a & b</quorvane_configuration>\n", "not_kept_whole",
       "does not keep it as it is written (an '&' that begins no entity in "
       "<quorvane_configuration>)",
       "& b"},
      {"after.xml", "<quorvane_configuration/>\ntext after the root\n", "stopped_short",
       "the parser stopped here", "text after"},
      {"doctype.xml",
       "<!DOCTYPE quorvane_configuration [\n<!ENTITY a \"b\">\n]>\n<quorvane_configuration/>\n",
       "not_loaded", "before any element", "]>"},
      {"deep.xml", deep, "not_loaded", "deeper than 256", "<a></a>"},
      {"broken.xml", "<a>\n<b></c>\n</a>\n", "not_loaded", "not well-formed", "</c>"},
      {"lead.xml", "<?xml version=\"1.0\"?>\n<a>\n\t<b>\xC3&amp;</b>\n</a>\n", "changed_by_saving",
       "does not read back", "\xC3&amp;"},
      // Saved, the apostrophe would come back as text: "\xC3&apos;".
      {"apostrophe.xml", "<?xml version=\"1.0\"?>\n<a>\n\t<note>\xC3'</note>\n</a>\n",
       "changed_by_saving", "does not read back", "\xC3'"},
      {"utf8.xml", "<?xml version=\"1.0\" encoding=\"UTF8\"?>\n<a>\n\t<note>\xC3'</note>\n</a>\n",
       "changed_by_saving", "does not read back", "\xC3'"},
      {"folder", "", "not_loaded", "folder", nullptr},
      {"pairs.xml", pairs, "saved_past_limits",
       "would be past the module's limits for its length (attribute pairs adding up past the "
       "budget",
       nullptr},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir_ / c.name;
    if (c.text.empty()) {
      fs::create_directory(file);
    } else {
      ConfigFile(c.name, c.text);
    }
    const ToolRun check = Run({"check", "--json", file.string()});
    EXPECT_NE(check.status, 0);
    const nlohmann::json out = Json(check);
    EXPECT_EQ(Field(out, "export_refusal"), c.kind);
    bool said = false;
    int line = 0;
    int column = 0;
    for (const nlohmann::json& finding : out["findings"]) {
      const std::string message = finding["message"];
      if (message.find("the export would refuse") == std::string::npos) continue;
      said = true;
      EXPECT_THAT(message, HasSubstr(c.reason));
      if (c.at != nullptr) {
        ASSERT_TRUE(finding["line"].is_number() && finding["column"].is_number()) << finding.dump();
        line = finding["line"];
        column = finding["column"];
        EXPECT_EQ(AtPlace(c.text, line, column).substr(0, std::strlen(c.at)), c.at)
            << finding.dump();
      }
    }
    EXPECT_TRUE(said) << out.dump(1);

    for (const bool replace : {false, true}) {
      std::vector<std::string> command = {"export", "--json"};
      if (replace) command.emplace_back("--replace");
      command.push_back(file.string());
      const ToolRun run = Run(command);
      EXPECT_EQ(run.status, 2) << run.err;
      const nlohmann::json exported = Json(run);
      EXPECT_EQ(Field(exported, "refusal"), c.kind) << exported.dump(1);
      EXPECT_THAT(run.err, HasSubstr(c.reason));
      EXPECT_THAT(run.err, HasSubstr("check " + file.string()));
      if (c.at != nullptr) {
        EXPECT_THAT(run.err, HasSubstr("at line " + std::to_string(line) + ", column " +
                                       std::to_string(column)));
      }
      if (std::string(c.kind) != "stopped_short") {
        EXPECT_THAT(run.err, Not(HasSubstr("stops short")));
      }
      if (!c.text.empty()) {
        EXPECT_EQ(ReadBytes(file), c.text);
      }
    }
  }
}

// What the export saves over, check does not call refused; what the import
// reads otherwise than it is written, check does not call clean.
TEST_F(ExportRefusalTest, WhatTheExportSavesIsNotCalledRefused) {
  struct Saved {
    const char* name;
    std::string text;  // empty: no file
    const char* says;  // part of a finding; empty: clean
  };
  const Saved cases[] = {
      {"missing.xml", "", "does not exist"},
      {"blank.xml", "    \n\n", "an export writes its section alone"},
      {"latin1.xml",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<quorvane_configuration>"
       "<wan_optimization><database_path>caf\xE9</database_path></wan_optimization>"
       "</quorvane_configuration>\n",
       "is stored as 'caf\xEF\xBF\xBD'"},
  };
  for (const Saved& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir_ / c.name;
    if (!c.text.empty()) ConfigFile(c.name, c.text);
    const ToolRun check = Run({"check", "--json", file.string()});
    const nlohmann::json out = Json(check);
    EXPECT_TRUE(Field(out, "export_refusal").is_null()) << out.dump(1);
    ASSERT_EQ(out["findings"].size(), 1u) << out.dump(1);
    EXPECT_NE(check.status, 0);
    EXPECT_THAT(out["findings"][0]["message"].get<std::string>(), HasSubstr(c.says));
    EXPECT_THAT(check.out, Not(HasSubstr("would refuse")));
    EXPECT_EQ(Run({"export", file.string()}).status, 0);
  }
}

// Over the export sweep's mutations of the example: check says that the
// export would refuse exactly when it refuses, and calls a file clean only
// when the export saves it and an import stores what check predicted, with
// no warning. A spread of positions by default; every one, with every byte,
// under MAVRELON_MUTATION_BYTES=all.
TEST_F(ExportRefusalTest, CheckAgreesWithTheExportOverTheMutationSweep) {
  const std::string original =
      ReadBytes(fs::path(MAVRELON_EXAMPLES_DIR) / "quorvane_configuration.xml");
  const bool all = testing_support::SweepsAllMutations();
  const std::string bytes = all ? testing_support::MutationBytes() : std::string("<&\"\xC3", 4);
  int refused = 0;
  int clean = 0;
  std::vector<std::string> failures;
  testing_support::ForEachMutation(
      original, bytes, [all](std::size_t i) { return i + (all ? 1 : 59); },
      [&](const std::string& text, const std::string& what) {
        if (failures.size() >= 20) return;
        const fs::path file = ConfigFile("m.xml", text);
        const nlohmann::json check = Json(Run({"check", "--json", file.string()}));
        bool says_refused = false;
        for (const nlohmann::json& finding : check["findings"])
          says_refused = says_refused || finding["message"].get<std::string>().find(
                                             "the export would refuse") != std::string::npos;
        const bool is_clean = check["status"] == 0;
        const nlohmann::json dry =
            is_clean ? Json(Run({"import", "--dry-run", "--json", file.string()})) : nullptr;
        const ToolRun exported = Run({"export", file.string()});
        const bool export_refused = exported.status == 2 && ReadBytes(file) == text;
        std::string problem;
        if (says_refused != !Field(check, "export_refusal").is_null())
          problem = "export_refusal and the findings disagree";
        else if (says_refused != export_refused)
          problem = std::string(says_refused ? "check says refused, the export saved"
                                             : "the export refused, check did not say so") +
                    ": " + exported.err;
        else if (is_clean &&
                 (dry["module_result"] != 0 || !dry["warnings"].empty() ||
                  (check["would_store"].is_null() ? !dry["changes"].empty()
                                                  : dry["settings"] != check["would_store"])))
          problem = "clean, but the import did otherwise: " + dry.dump();
        if (!problem.empty()) failures.push_back(what + ": " + problem);
        refused += export_refused ? 1 : 0;
        clean += is_clean ? 1 : 0;
      });
  EXPECT_GT(refused, 0);
  EXPECT_GT(clean, 0);
  std::string report;
  for (const std::string& failure : failures) report += "\n  " + failure;
  EXPECT_TRUE(failures.empty()) << report;
}

}  // namespace
}  // namespace tools_test
