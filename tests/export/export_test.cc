/*
 * Runs the export against a fake host and a file in a temporary folder, then checks the return
 * value, the bytes or parsed sections, and what else is in the folder. A test prepares the file
 * with Write and the settings through fake_host, calls Export, and reads the result with Read or
 * Sections. The fake host is shared global state, so ExportTest resets it before each test and
 * checks its records afterwards. The parameterised suites sort file contents by outcome: written
 * into, replaced by the section alone, or refused with -1 and left byte for byte as they were.
 */
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <tinyxml.h>

#include "fake_host.h"
#include "files.h"
#include "mavrelon.h"
#include "temp_dir.h"
#include "text_file.h"

namespace {

namespace fs = std::filesystem;
namespace ts = testing_support;
using export_test::AsTextFile;
using export_test::DefaultSection;

using Entries = std::vector<std::pair<std::string, std::string>>;

// Every wan_optimization section of the file, as (child name, text) pairs;
// `parents` gets the name of each section's parent ("" for the top level).
std::vector<Entries> Sections(const fs::path& file, std::vector<std::string>* parents = nullptr) {
  TiXmlDocument document;
  // Throwing fails the test; an empty list would look like a file that loaded and has no section.
  if (!document.LoadFile(file.string().c_str())) throw std::runtime_error("unreadable export");
  std::vector<Entries> sections;
  auto visit = [&](const TiXmlNode& parent, const std::string& parent_name) {
    for (const TiXmlElement* s = parent.FirstChildElement("wan_optimization"); s;
         s = s->NextSiblingElement("wan_optimization")) {
      Entries entries;
      // GetText gives null for an element that does not start with text, such as an empty one, and
      // a std::string cannot be built from null.
      for (const TiXmlElement* e = s->FirstChildElement(); e; e = e->NextSiblingElement())
        entries.emplace_back(e->Value(), e->GetText() ? e->GetText() : "");
      sections.push_back(std::move(entries));
      if (parents) parents->push_back(parent_name);
    }
  };
  // Only two levels are searched: the top level first, then the children of each top-level
  // element. A section nested deeper is not counted, so a size check on the result also fails if
  // the section lands too deep.
  visit(document, "");
  for (const TiXmlElement* top = document.FirstChildElement(); top; top = top->NextSiblingElement())
    visit(*top, top->Value());
  return sections;
}

// Fixture for the export tests: an empty folder, a path in it that does not exist until Write
// creates it, and a fake host in its initial state. The tear-down checks apply to each derived
// suite too, so a test that provokes log lines or set calls must reset the host before it ends.
class ExportTest : public ::testing::Test {
 protected:
  void SetUp() override { fake_host::Reset(); }
  void TearDown() override {
    // Whatever happened, the host got back exactly what it handed out.
    EXPECT_EQ(fake_host::OutstandingStrings(), 0);
    EXPECT_TRUE(fake_host::Errors().empty());
    EXPECT_TRUE(fake_host::LogLines().empty());
    EXPECT_TRUE(fake_host::LogIdentities().empty());
    // The export only reads the host's settings; a recorded set call would mean that it changed
    // them.
    EXPECT_TRUE(fake_host::SetCalls().empty());
  }

  int Export() { return ExportToXml(ts::WidePath(file_).c_str()); }
  void Write(const std::string& bytes) { ts::WriteBytes(file_, bytes); }
  std::string Read() { return ts::ReadBytes(file_); }

  ts::TempDir dir_;
  // Must stay below dir_: members are initialised in declaration order, and this path is built
  // from the folder.
  fs::path file_ = dir_ / "quorvane.xml";
};

// Laid out differently from TinyXML's printing, with two-space indents and no blank before "?>". A
// save therefore changes its bytes, and finding them equal shows that nothing was saved.
constexpr const char* kHostFile =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<quorvane_configuration>\n"
    "  <general><name>endpoint</name></general>\n"
    "</quorvane_configuration>\n";

// The whole file is reprinted, not patched: the expected text has four-space indents, <name> on
// its own line and the section as the root's last child. The argument of DefaultSection is the
// nesting depth, 1 under a root and 0 at the top level.
TEST_F(ExportTest, AddsTheSectionLastUnderTheRoot) {
  Write(kHostFile);
  ASSERT_EQ(Export(), 0);
  EXPECT_EQ(Read(), AsTextFile("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
                               "<quorvane_configuration>\n"
                               "    <general>\n"
                               "        <name>endpoint</name>\n"
                               "    </general>\n" +
                               DefaultSection(1) + "</quorvane_configuration>\n"));
  EXPECT_EQ(fake_host::GetCalls(), 1);
  EXPECT_EQ(fake_host::FreeCalls(), 1);
  // The target is the sole entry, so no temporary file stays behind after a successful save.
  EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"quorvane.xml"});
}

// One row of the table: three numbers stored in the host and the texts they must become. The
// single protocols number spreads over four of the six texts.
struct ValueCase {
  std::uint32_t enabled, protocols, size;
  const char* values[6];  // enabled, http, cifs, mapi, ftp, size
};

class ExportValues : public ExportTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(ExportValues, WritesTheSixElementsInOrder) {
  const ValueCase& c = GetParam();
  // The stored path takes no part in the expected entries; an extra element for it would break the
  // comparison of the full list.
  fake_host::SetStored({c.enabled, std::wstring(L"D:\\db\\wan.db"), c.protocols, c.size});
  Write(kHostFile);
  ASSERT_EQ(Export(), 0);
  const std::vector<Entries> sections = Sections(file_);
  ASSERT_EQ(sections.size(), 1u);
  const Entries expected = {{"enabled", c.values[0]},      {"support_http", c.values[1]},
                            {"support_cifs", c.values[2]}, {"support_mapi", c.values[3]},
                            {"support_ftp", c.values[4]},  {"max_disk_cache_size_mb", c.values[5]}};
  EXPECT_EQ(sections[0], expected);
}

// The rows pin two conversions. Enabled is "1" for exactly 1, so 2 and 0xFFFFFFFF give "0".
// Protocols is a bit mask with 1 for http, 2 for cifs, 4 for mapi and 8 for ftp; higher bits are
// ignored, so 16 gives four zeros and 0xFFFFFFF5, whose low bits are 0101, gives http and mapi.
// The size is printed unsigned: 4294967295, not -1.
INSTANTIATE_TEST_SUITE_P(
    Table, ExportValues,
    ::testing::Values(ValueCase{1, 15, 1024, {"1", "1", "1", "1", "1", "1024"}},
                      ValueCase{0, 0, 0, {"0", "0", "0", "0", "0", "0"}},
                      ValueCase{2, 31, 4294967295u, {"0", "1", "1", "1", "1", "4294967295"}},
                      ValueCase{0xFFFFFFFFu, 16, 7, {"0", "0", "0", "0", "0", "7"}},
                      ValueCase{1, 1, 10, {"1", "1", "0", "0", "0", "10"}},
                      ValueCase{1, 2, 20, {"1", "0", "1", "0", "0", "20"}},
                      ValueCase{1, 4, 30, {"1", "0", "0", "1", "0", "30"}},
                      ValueCase{1, 8, 40, {"1", "0", "0", "0", "1", "40"}},
                      ValueCase{0, 0xFFFFFFF5u, 100, {"0", "1", "0", "1", "0", "100"}}));

// An export appends and does not replace an earlier section. The sizes 1 and 2 tell the sections
// apart, as the size is the last child, which back() reads.
TEST_F(ExportTest, TwiceIntoOneFileGivesTwoSectionsInOrder) {
  Write(kHostFile);
  fake_host::SetStored({1, std::nullopt, 15, 1});
  ASSERT_EQ(Export(), 0);
  fake_host::SetStored({0, std::nullopt, 0, 2});
  ASSERT_EQ(Export(), 0);
  std::vector<std::string> parents;
  const std::vector<Entries> sections = Sections(file_, &parents);
  ASSERT_EQ(sections.size(), 2u);
  EXPECT_EQ(parents,
            (std::vector<std::string>{"quorvane_configuration", "quorvane_configuration"}));
  EXPECT_EQ(sections[0].back().second, "1");
  EXPECT_EQ(sections[1].back().second, "2");
  EXPECT_EQ(fake_host::FreeCalls(), 2);
}

TEST_F(ExportTest, AnyRootNameTakesTheSection) {
  Write("<other_root><child a=\"1\"/></other_root>");
  ASSERT_EQ(Export(), 0);
  EXPECT_EQ(Read(), AsTextFile("<other_root>\n    <child a=\"1\" />\n" + DefaultSection(1) +
                               "</other_root>\n"));
}

// Write is not called, so the export creates the file itself. It holds the section at the top
// level, with no declaration and no root around it.
TEST_F(ExportTest, AMissingFileGetsTheSectionAlone) {
  ASSERT_EQ(Export(), 0);
  EXPECT_EQ(Read(), AsTextFile(DefaultSection(0)));
}

// Neither searched piece contains a backslash, so the check does not depend on how separators
// would be written.
TEST_F(ExportTest, TheDatabasePathIsNeverWritten) {
  fake_host::SetStored({1, std::wstring(L"C:\\very\\own\\database_path.db"), 3, 5});
  Write(kHostFile);
  ASSERT_EQ(Export(), 0);
  const std::string written = Read();
  EXPECT_EQ(written.find("database_path"), std::string::npos);
  EXPECT_EQ(written.find("very"), std::string::npos);
}

// Settings that cannot be read count as nothing to export: the result is 0, not -1. Nothing was
// handed out, so nothing may be freed either.
TEST_F(ExportTest, SettingsTheHostCannotGiveLeaveTheFileUntouched) {
  fake_host::SetGetSucceeds(false);
  Write(kHostFile);
  const auto stamp = fs::last_write_time(file_);
  EXPECT_EQ(Export(), 0);
  EXPECT_EQ(Read(), kHostFile);
  // Equal bytes alone would not reveal a save that wrote the same content again; the time stamp
  // does.
  EXPECT_EQ(fs::last_write_time(file_), stamp);
  EXPECT_EQ(fake_host::GetCalls(), 1);
  EXPECT_EQ(fake_host::FreeCalls(), 0);
}

TEST_F(ExportTest, SettingsTheHostCannotGiveCreateNoFile) {
  fake_host::SetGetSucceeds(false);
  EXPECT_EQ(Export(), 0);
  EXPECT_TRUE(dir_.Entries().empty());
  EXPECT_EQ(fake_host::FreeCalls(), 0);
}

TEST_F(ExportTest, AByteOrderMarkIsNotWrittenBack) {
  Write(std::string("\xEF\xBB\xBF") + kHostFile);
  ASSERT_EQ(Export(), 0);
  // With position 0, rfind can match only at the very start, so this demands that the file begins
  // with the declaration.
  EXPECT_EQ(Read().rfind("<?xml", 0), 0u);
}

// The <root> inside the comment is not an element. With no element to hold it, the section goes to
// the top level, at depth 0, after the declaration and the comment.
TEST_F(ExportTest, AFileWithoutElementsGetsTheSectionAfterItsNodes) {
  Write("<?xml version=\"1.0\"?>\n<!-- no <root> yet -->\n");
  ASSERT_EQ(Export(), 0);
  EXPECT_EQ(Read(),
            AsTextFile("<?xml version=\"1.0\" ?>\n<!-- no <root> yet -->\n" + DefaultSection(0)));
}

// Files that load without an error into a tree that lacks part of them, or
// holds other characters than they name: the parser or the loader stopped
// early, TinyXML read over or gave up on part of a declaration, or decoded a
// character reference as something else.
class NotKeptWhole : public ExportTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(NotKeptWhole, IsLeftAsItWas) {
  Write(GetParam());
  EXPECT_EQ(Export(), -1);
  EXPECT_EQ(Read(), GetParam());
  EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"quorvane.xml"});
}

// An explicit length keeps what follows a zero byte, where a plain literal would end: 33 is 25
// bytes of root tag, the zero and 7 of <kept/>. The banner with character references is refused
// here for want of a declaration; KeptWhole accepts the same banner after one, because TinyXML
// then decodes references as UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Contents, NotKeptWhole,
    ::testing::Values(
        std::string("<!DOCTYPE r [\n<!ELEMENT r ANY>\n]>\n<r><a>1</a></r>\n"),
        std::string("<!DOCTYPE r [<!ELEMENT r EMPTY>]><r/>"),
        std::string("<?xml version=\"1.0\"?>\n<!--c-->\0<quorvane_configuration/>", 52),
        std::string("<quorvane_configuration/>\ntrailing text <kept/>\n"),
        std::string("<quorvane_configuration/>\0<kept/>", 33),
        std::string("<?xml version=\"1.0\" encoding=UTF-8\"?>\n<quorvane_configuration>"
                    "<web_filter><enabled>1</enabled></web_filter>"
                    "</quorvane_configuration>\n"),
        std::string("<?xml version=\"1.0\"?>\n<?xml-stylesheet href=\"a.xsl\"?>\n"
                    "<quorvane_configuration/>"),
        std::string("<quorvane_configuration><?xml <vpn_gateway psk=\"s3cret\"/>"
                    "<web_filter/></quorvane_configuration>"),
        std::string("<quorvane_configuration><banner>Caf&#233; &#x1F600;</banner>"
                    "</quorvane_configuration>"),
        std::string("<?xml version=\"1.0\"?><quorvane_configuration a=\"&#1#;\"/>")));

// What TinyXML keeps whole is written, down to a file that ends right after
// its root's end tag.
class KeptWhole : public ExportTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(KeptWhole, IsWritten) {
  Write(GetParam());
  ASSERT_EQ(Export(), 0);
  // Sections loads the file anew, so this also shows that the saved file parses.
  EXPECT_EQ(Sections(file_).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Contents, KeptWhole,
    ::testing::Values(
        std::string("<?xml version='1.0' encoding=\"utf-8\" standalone='no'?>"
                    "<quorvane_configuration/>"),
        std::string("<quorvane_configuration>\n\t<?xml version=\"1.0\"?>"
                    "<!-- Caf&#233; -->\n</quorvane_configuration>"),
        std::string("<?xml version=\"1.0\"?><quorvane_configuration>"
                    "<banner>Caf&#233; &#x1F600;</banner></quorvane_configuration>")));

// Elements of 256 attributes each under the root, then after.
std::string WithAttributes(int elements, const std::string& after) {
  std::string text = "<quorvane_configuration>";
  for (int e = 0; e < elements; ++e) {
    text += "<e" + std::to_string(e);
    // The numbering keeps names distinct within an element, as TinyXML reports a repeated
    // attribute as an error.
    for (int a = 0; a < 256; ++a) text += " a" + std::to_string(a) + "=\"x\"";
    text += "/>";
  }
  return text + after + "</quorvane_configuration>";
}

// What the export saves, the module imports and exports into again. The
// loader's budgets grow with a file's length and the saved file is laid out
// anew: a file that would print past them is refused and left as it was.
TEST_F(ExportTest, WhatItSavesTheModuleLoadsAndExportsIntoAgain) {
  // Three elements make 768 attribute pairs, which fit the budget only while 2000 further bytes
  // lengthen the file. Printing drops or condenses blanks between elements and in text, so those
  // files are refused; a comment keeps its blanks. Two elements, 512 pairs, fit without them.
  struct Case {
    const char* label;
    std::string text;
    bool saved;
  } cases[] = {
      {"blanks after the elements, dropped", WithAttributes(3, std::string(2000, ' ')), false},
      {"blanks inside a text, condensed", WithAttributes(3, "a" + std::string(2000, ' ') + "b"),
       false},
      {"the blanks in a comment, kept", WithAttributes(3, "<!--" + std::string(2000, ' ') + "-->"),
       true},
      {"fewer attribute pairs", WithAttributes(2, std::string(2000, ' ')), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Write(c.text);
    // Clears the counts and log lines that the previous case left in the host.
    fake_host::Reset();
    const int result = Export();
    if (!c.saved) {
      EXPECT_EQ(result, -1);
      EXPECT_EQ(Read(), c.text);
      EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"quorvane.xml"});
      continue;
    }
    ASSERT_EQ(result, 0);
    EXPECT_EQ(ImportFromXml(ts::WidePath(file_).c_str()), 0);
    fake_host::Reset();  // the import's calls and log lines are not the export's
    EXPECT_EQ(Export(), 0);
    EXPECT_EQ(Sections(file_).size(), 2u);
  }
}

// Zero bytes are tolerated only when nothing follows them; NotKeptWhole has the same root tag with
// markup after the zero, which is refused.
TEST_F(ExportTest, TrailingZeroBytesAloneDoNotStopTheExport) {
  Write(std::string("<quorvane_configuration/>\n\0\0", 28));
  EXPECT_EQ(Export(), 0);
}

// A file that exists but does not load would lose everything to a save.
class UnloadableFile : public ExportTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(UnloadableFile, IsNotOverwritten) {
  Write(GetParam());
  EXPECT_EQ(Export(), -1);
  EXPECT_EQ(Read(), GetParam());
  EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"quorvane.xml"});
  // The settings are fetched even though the file is then refused, and must be released on that
  // path too.
  EXPECT_EQ(fake_host::FreeCalls(), 1);
}

// The tags balance, so the nesting of 300 levels is what stops this from loading.
std::string TooDeep() {
  std::string xml;
  for (int i = 0; i < 300; ++i) xml += "<d>";
  for (int i = 0; i < 300; ++i) xml += "</d>";
  return xml;
}

INSTANTIATE_TEST_SUITE_P(Contents, UnloadableFile,
                         ::testing::Values(std::string("<quorvane_configuration><a></b>"),
                                           std::string("<quorvane_configuration>"),
                                           std::string("abc"),  // too short to load
                                           std::string("\xEF\xBB\xBF"
                                                       "x"),            // a mark and a byte
                                           std::string("\xEF\xBB"),     // half a mark
                                           std::string("  \0<r/>", 7),  // text ends at the zero
                                           std::string("plain text, no markup"), TooDeep()));

// Nothing but a byte-order mark and white space: nothing to lose.
class BlankFile : public ExportTest, public ::testing::WithParamInterface<std::string> {};

// A blank file is treated like an absent one: the section replaces it, and neither the mark nor
// the white space is kept.
TEST_P(BlankFile, GetsTheSectionAlone) {
  Write(GetParam());
  ASSERT_EQ(Export(), 0);
  EXPECT_EQ(Read(), AsTextFile(DefaultSection(0)));
}

// Short contents matter here: a single blank is accepted although "abc" is refused as too short,
// so being blank has to count before the length does.
INSTANTIATE_TEST_SUITE_P(Contents, BlankFile,
                         ::testing::Values(std::string(), std::string(" "),
                                           std::string("\n\n\n\n\n"), std::string("\xEF\xBB\xBF"),
                                           std::string("\xEF\xBB\xBF \t\r\n\v\f")));

TEST_F(ExportTest, AFolderIsNotAFileToSave) {
  fs::create_directory(file_);
  EXPECT_EQ(Export(), -1);
  EXPECT_TRUE(fs::is_directory(file_));
  EXPECT_EQ(fake_host::FreeCalls(), 1);
}

// The export creates a file but not the folder for it; the temporary folder stays empty.
TEST_F(ExportTest, AMissingFolderFails) {
  file_ = dir_ / "absent" / "quorvane.xml";
  EXPECT_EQ(Export(), -1);
  EXPECT_TRUE(dir_.Entries().empty());
  EXPECT_EQ(fake_host::FreeCalls(), 1);
}

TEST_F(ExportTest, ANullPathFailsAfterReleasingTheSettings) {
  EXPECT_EQ(ExportToXml(nullptr), -1);
  EXPECT_EQ(fake_host::FreeCalls(), 1);
}

}  // namespace
