// Text from a file, an argument or the environment reaches a terminal only
// escaped: a value, an element's name or a file's name cannot retitle,
// recolour or clear it, nor forge a line. --json carries the C0 and C1
// controls, U+2028 and U+2029 as \u escapes, and the exact text when parsed.
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tool_fixture.h"

namespace tools_test {
namespace {

using ::testing::HasSubstr;

// Length of the well-formed UTF-8 sequence at text[i] (Unicode's table of
// well-formed byte sequences), 0 when none begins there.
std::size_t WellFormedLength(const std::string& text, std::size_t i) {
  auto at = [&](std::size_t k) -> unsigned {
    return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0x100;
  };
  const unsigned lead = at(0);
  auto in = [](unsigned byte, unsigned low, unsigned high) { return byte >= low && byte <= high; };
  if (lead < 0x80) return 1;
  if (in(lead, 0xC2, 0xDF)) return in(at(1), 0x80, 0xBF) ? 2 : 0;
  unsigned low = 0x80, high = 0xBF;
  if (lead == 0xE0) low = 0xA0;
  if (lead == 0xED) high = 0x9F;
  if (lead == 0xF0) low = 0x90;
  if (lead == 0xF4) high = 0x8F;
  if (in(lead, 0xE0, 0xEF)) return in(at(1), low, high) && in(at(2), 0x80, 0xBF) ? 3 : 0;
  if (in(lead, 0xF0, 0xF4))
    return in(at(1), low, high) && in(at(2), 0x80, 0xBF) && in(at(3), 0x80, 0xBF) ? 4 : 0;
  return 0;
}

// Every character of out that drives a terminal or ends a line but the line
// ends themselves: C0 controls but LF, DEL, C1 controls as UTF-8 and as the
// lone bytes of an 8-bit terminal, U+2028 and U+2029. Each as "@offset:U+XXXX"
// (a code point) or "@offset:xHH" (a byte).
std::vector<std::string> RawControls(const std::string& out) {
  std::vector<std::string> found;
  char shown[32];
  for (std::size_t i = 0; i < out.size();) {
    const std::size_t length = WellFormedLength(out, i);
    const auto byte = static_cast<unsigned char>(out[i]);
    if (length == 0) {
      if (byte >= 0x80 && byte <= 0x9F) {
        std::snprintf(shown, sizeof shown, "@%zu:x%02X", i, byte);
        found.emplace_back(shown);
      }
      ++i;
      continue;
    }
    std::uint32_t code = length == 1 ? byte : byte & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k)
      code = code << 6 | (static_cast<unsigned char>(out[i + k]) & 0x3F);
    if ((code < 0x20 && code != '\n') || (code >= 0x7F && code <= 0x9F) || code == 0x2028 ||
        code == 0x2029) {
      std::snprintf(shown, sizeof shown, "@%zu:U+%04X", i, static_cast<unsigned>(code));
      found.emplace_back(shown);
    }
    i += length;
  }
  return found;
}

void ExpectNoRawControl(const ToolRun& run) {
  EXPECT_THAT(RawControls(run.out), ::testing::IsEmpty()) << "standard output:\n" << run.out;
  EXPECT_THAT(RawControls(run.err), ::testing::IsEmpty()) << "standard error:\n" << run.err;
}

struct Hostile {
  const char* name;
  std::string raw;
  std::string shown;  // as the tool writes it for a person
  std::string json;   // as it stands in --json output
  std::string exact;  // what that output parses to
};

void PrintTo(const Hostile& row, std::ostream* out) { *out << row.name; }

const Hostile kHostile[] = {
    {"title_and_colour", "\x1b]0;PWN\x07\x1b[31m", "\\x1b]0;PWN\\x07\\x1b[31m",
     "\\u001b]0;PWN\\u0007\\u001b[31m", "\x1b]0;PWN\x07\x1b[31m"},
    {"c1_csi", "\xc2\x9b?25l", "\\u009b?25l", "\\u009b?25l", "\xc2\x9b?25l"},
    {"c1_osc", std::string("\xc2\x9d") + "0;T\x07", "\\u009d0;T\\x07", "\\u009d0;T\\u0007",
     std::string("\xc2\x9d") + "0;T\x07"},
    {"separators", "x\xe2\x80\xa8y\xe2\x80\xa9z", "x\\u2028y\\u2029z", "x\\u2028y\\u2029z",
     "x\xe2\x80\xa8y\xe2\x80\xa9z"},
    // Not UTF-8: an 8-bit terminal takes 0x9B as CSI and 0x9D as OSC. JSON
    // replaces what is not UTF-8, as it always has.
    {"eight_bit_controls", "\x9b?25l\x9d", "\\x9b?25l\\x9d", "\xef\xbf\xbd?25l\xef\xbf\xbd",
     "\xef\xbf\xbd?25l\xef\xbf\xbd"},
    {"start_of_heading_and_delete", "x\x01y\x7f", "x\\x01y\\x7f", "x\\u0001y\\u007f", "x\x01y\x7f"},
};

std::string Section(const std::string& inside) {
  return "<quorvane_configuration><wan_optimization>" + inside +
         "</wan_optimization></quorvane_configuration>\n";
}

class EscapingTest : public ToolTest, public ::testing::WithParamInterface<Hostile> {
 protected:
  // A file whose <enabled> holds the text: check finds it, with the value.
  fs::path Valued() const {
    return ConfigFile("valued.xml", Section("<enabled>" + GetParam().raw + "</enabled>"));
  }
  // A clean file whose name holds the text.
  fs::path Named() const {
    return ConfigFile("n" + GetParam().raw + ".xml", Section("<enabled>1</enabled>"));
  }
  fs::path Beside(const std::string& prefix, const char* suffix) const {
    return dir_ / (prefix + GetParam().raw + suffix);
  }
};

// What the tool writes for a person shows the text, escaped, on every path a
// value, an element's name, a file's name or an argument reaches.
TEST_P(EscapingTest, NoRawControlReachesTheTerminal) {
  const Hostile& text = GetParam();
  const std::string valued = Valued().string(), named = Named().string();
  const std::string missing = Beside("missing", ".xml").string();
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
  };
  const Case cases[] = {
      {"check of a value", {"check", valued}},
      {"import --dry-run of a value", {"import", "--dry-run", valued}},
      {"check of a name", {"check", named}},
      {"check of a missing name", {"check", missing}},
      {"import --dry-run of a name", {"import", "--dry-run", named}},
      {"import of a missing name", {"import", missing}},
      {"import of a name", {"import", named}},
      {"temp-import of a name", {"temp-import", named}},
      {"export to a new name", {"export", Beside("new", ".xml").string()}},
      {"export to a name", {"export", named}},
      {"export --replace of a name", {"export", "--replace", named}},
      // The diff's lines carry the name and the file's values.
      {"export --dry-run of a name", {"export", "--dry-run", named}},
      {"export --dry-run of a value", {"export", "--dry-run", "--replace", valued}},
      {"export refusing a name", {"export", Beside("folder", "").string() + "/"}},
      {"set with the store at a name",
       {"--store", Beside("store", ".json").string(), "set", "max_disk_cache_size_mb=5"}},
      // After the set, which kept a backup: undo names the store escaped
      // before its message is, and escaping twice shows the same.
      {"undo with the store at a name", {"--store", Beside("store", ".json").string(), "undo"}},
      {"an unreadable store at a name", {"--store", Beside("junk", ".json").string(), "show"}},
      {"module at a name", {"--module", Beside("module", ".so").string(), "import", named}},
      {"an unknown command", {"x" + text.raw}},
      {"help of an unknown command", {"help", "x" + text.raw}},
      {"an unknown option", {"--x" + text.raw}},
  };
  fs::create_directory(Beside("folder", ""));
  testing_support::WriteBytes(Beside("junk", ".json"), "{ not json");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ToolRun run = Run(c.arguments);
    ExpectNoRawControl(run);
    EXPECT_THAT(run.out + run.err, HasSubstr(text.shown)) << run.out << run.err;
  }
  // Names from the environment: the store, and a log that is a folder.
  struct Variable {
    const char* name;
    std::string value;
    std::vector<std::string> arguments;
  };
  const Variable variables[] = {
      {"TARNEXA_STORE", Beside("env", ".json").string(), {"set", "enabled=1"}},
      {"TARNEXA_LOG", Beside("folder", "").string(), {"import", valued}},
  };
  for (const Variable& v : variables) {
    SCOPED_TRACE(v.name);
    std::map<std::string, std::string> environment = Environment();
    environment[v.name] = v.value;
    const ToolRun run = RunTool(v.arguments, environment, dir_ / "output");
    ExpectNoRawControl(run);
    EXPECT_THAT(run.err, HasSubstr(text.shown)) << run.err;
  }
}

// --json escapes every control, and parses back to the text itself.
TEST_P(EscapingTest, JsonCarriesControlsAsEscapes) {
  const Hostile& text = GetParam();
  const std::string valued = Valued().string(), named = Named().string();
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"check", "--json", valued},
        std::vector<std::string>{"import", "--dry-run", "--json", valued}}) {
    SCOPED_TRACE(arguments[0] + " " + arguments[2]);
    const ToolRun run = Run(arguments);
    ExpectNoRawControl(run);
    EXPECT_THAT(run.out, HasSubstr(text.json));
    const nlohmann::json findings = Json(run)["findings"];
    ASSERT_FALSE(findings.empty()) << run.out;
    EXPECT_EQ(findings[0]["value"], text.exact) << run.out;
  }
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"check", "--json", named},
        std::vector<std::string>{"export", "--json", named}}) {
    SCOPED_TRACE(arguments[0]);
    const ToolRun run = Run(arguments);
    ExpectNoRawControl(run);
    EXPECT_THAT(run.out, HasSubstr(text.json));
    EXPECT_EQ(Json(run)["file"], (dir_ / ("n" + text.exact + ".xml")).string()) << run.out;
  }
  const ToolRun unknown = Run({"--json", "x" + text.raw});
  ExpectNoRawControl(unknown);
  EXPECT_THAT(unknown.out, HasSubstr(text.json));
  // From the store, which holds UTF-8 alone: set refuses other bytes rather
  // than store another path, so those reach it replaced, as a host may have
  // stored them.
  Set({"database_path=" + text.exact});
  const ToolRun shown = Run({"show", "--json"});
  ExpectNoRawControl(shown);
  EXPECT_THAT(shown.out, HasSubstr(text.json));
  EXPECT_EQ(Json(shown)["database_path"], text.exact) << shown.out;
}

INSTANTIATE_TEST_SUITE_P(Texts, EscapingTest, ::testing::ValuesIn(kHostile),
                         [](const ::testing::TestParamInfo<Hostile>& info) {
                           return std::string(info.param.name);
                         });

// TinyXML takes every byte from 0x7F up as a letter of a name, so C1
// controls, separators and 8-bit controls reach check's messages in the
// names of elements.
TEST_F(ToolTest, ElementNamesWithControlsAreEscaped) {
  const struct {
    const char* raw;
    const char* shown;
  } names[] = {{"x\xc2\x9bHy", "x\\u009bHy"},
               {"x\xc2\x9dy", "x\\u009dy"},
               {"x\xe2\x80\xa8y", "x\\u2028y"},
               {"x\x9bHy", "x\\x9bHy"},
               {"x\x7fy", "x\\x7fy"}};
  for (const auto& name : names) {
    SCOPED_TRACE(name.shown);
    const std::string element = std::string("<") + name.raw + ">1</" + name.raw + ">";
    const std::string file = ConfigFile("tagged.xml", Section(element)).string();
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"check", file},
          std::vector<std::string>{"import", "--dry-run", file},
          std::vector<std::string>{"check", "--json", file}}) {
      const ToolRun run = Run(arguments);
      ExpectNoRawControl(run);
      if (arguments[1] != "--json") {
        EXPECT_THAT(run.out + run.err, HasSubstr(std::string("<") + name.shown + ">"));
      }
    }
  }
}

}  // namespace
}  // namespace tools_test
