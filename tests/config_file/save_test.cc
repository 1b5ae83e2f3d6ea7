/*
 * Saves parsed documents into a fresh temporary folder and checks the returned bool, the target's
 * bytes and the folder's entries. Parsed builds a document from literal text, Save passes it to
 * SaveConfigFile, and the fixture supplies the folder and target path. A refused or failed save
 * must leave what was there before, and listing the folder also shows up any stray file left
 * beside the target. Where a saved file must be loadable, the real loader reads it back.
 */
#include "config_file/save.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <tinyxml.h>

#include "config_file/load.h"
#include "config_file/print.h"
#include "files.h"
#include "temp_dir.h"

namespace mavrelon {
namespace {

namespace fs = std::filesystem;
namespace ts = testing_support;

using testing_support::AsTextFile;

// Throws on malformed fixture text, so a typo ends the test instead of saving a half-built
// document. TinyXML reports empty text as an error too, so an empty document has to be
// default-constructed.
TiXmlDocument Parsed(const char* text) {
  TiXmlDocument document;
  document.Parse(text, nullptr, TIXML_ENCODING_UNKNOWN);
  if (document.Error()) throw std::runtime_error("fixture does not parse");
  return document;
}

// The temporary wide string lives until the full expression ends, so the pointer stays valid
// during the call.
bool Save(const TiXmlDocument& document, const fs::path& path) {
  return SaveConfigFile(document, ts::WidePath(path).c_str());
}

class SaveConfigFileTest : public ::testing::Test {
 protected:
  // Must be declared before target_, whose initializer reads it.
  ts::TempDir dir_;
  fs::path target_ = dir_ / "host.xml";
};

// Elements of 256 attributes each, then after.
std::string WithAttributes(int elements, const std::string& after) {
  std::string text = "<r>";
  for (int e = 0; e < elements; ++e) {
    text += "<e";
    // The names differ because TinyXML rejects a repeated attribute. One element makes 256 * 255 /
    // 2 = 32,640 pairs, so three make 97,920.
    for (int a = 0; a < 256; ++a) text += " a" + std::to_string(a) + "=\"x\"";
    text += "/>";
  }
  return text + after + "</r>";
}

// The loader would refuse what is printed: it is not saved, over a file or
// where there is none, and the loader takes every file that is.
TEST_F(SaveConfigFileTest, APrintedFormThatTheLoaderWouldRefuseIsNotSaved) {
  // Both texts carry the same pairs and 2,000 blanks. TinyXML keeps no node for a text of blanks
  // alone, so the first prints shorter and its budget shrinks with it; blanks inside a comment are
  // printed and still count.
  struct Case {
    const char* label;
    std::string text;
    bool saved;
  } cases[] = {
      {"pairs within the budget by blanks the printer drops",
       WithAttributes(3, std::string(2000, ' ')), false},
      {"the same pairs in a file that prints long enough",
       WithAttributes(3, "<!--" + std::string(2000, ' ') + "-->"), true},
  };
  for (const Case& c : cases) {
    for (const bool existed : {true, false}) {
      SCOPED_TRACE(std::string(c.label) + (existed ? ", over a file" : ", a new file"));
      // The previous round may have left a target behind.
      fs::remove(target_);
      if (existed) ts::WriteBytes(target_, "old");
      // The file itself loads.
      ts::WriteBytes(dir_ / "source.xml", c.text);
      TiXmlDocument source;
      ASSERT_EQ(LoadConfigFileOutcome(source, ts::WidePath(dir_ / "source.xml").c_str()),
                LoadOutcome::kLoadedWhole);
      // Removed so that the listing below can hold nothing but the target.
      fs::remove(dir_ / "source.xml");
      EXPECT_EQ(Save(Parsed(c.text.c_str()), target_), c.saved);
      if (c.saved) {
        TiXmlDocument again;
        EXPECT_EQ(LoadConfigFileOutcome(again, ts::WidePath(target_).c_str()),
                  LoadOutcome::kLoadedWhole);
      } else if (existed) {
        EXPECT_EQ(ts::ReadBytes(target_), "old");
      }
      std::vector<std::string> expected;
      if (existed || c.saved) expected.emplace_back("host.xml");
      EXPECT_EQ(dir_.Entries(), expected);
    }
  }
}

TEST_F(SaveConfigFileTest, CreatesAMissingFile) {
  ASSERT_TRUE(Save(Parsed("<r><a>1</a></r>"), target_));
  EXPECT_EQ(ts::ReadBytes(target_), AsTextFile("<r>\n    <a>1</a>\n</r>\n"));
  EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"host.xml"});
}

TEST_F(SaveConfigFileTest, ReplacesTheWholeOfAnExistingFile) {
  // Far longer than the new content, so a save that only overwrote the beginning would leave a
  // tail of x.
  ts::WriteBytes(target_, std::string(10000, 'x'));
  ASSERT_TRUE(Save(Parsed("<r/>"), target_));
  EXPECT_EQ(ts::ReadBytes(target_), AsTextFile("<r />\n"));
  EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"host.xml"});
}

TEST_F(SaveConfigFileTest, WritesWhatThePrinterPrints) {
  const fs::path source = ts::DataFile("export/real/fontconfig-fonts-persian.conf");
  TiXmlDocument document;
  ASSERT_TRUE(LoadConfigFile(document, ts::WidePath(source).c_str()));
  ASSERT_TRUE(Save(document, target_));

  const std::string printed =
      ts::WrittenBytes([&](std::FILE* stream) { PrintConfigDocument(document, stream); });
  EXPECT_EQ(ts::ReadBytes(target_), AsTextFile(printed));
}

TEST_F(SaveConfigFileTest, NeverWritesAByteOrderMark) {
  // Parsing the mark sets a flag in the document that makes TinyXML's own SaveFile write it back.
  const TiXmlDocument marked = Parsed("\xEF\xBB\xBF<r/>");
  ASSERT_TRUE(Save(marked, target_));
  EXPECT_EQ(ts::ReadBytes(target_), AsTextFile("<r />\n"));
}

TEST_F(SaveConfigFileTest, AnEmptyDocumentGivesAnEmptyFile) {
  ts::WriteBytes(target_, "<old/>");
  ASSERT_TRUE(Save(TiXmlDocument(), target_));
  EXPECT_EQ(ts::ReadBytes(target_), "");
}

TEST_F(SaveConfigFileTest, AFolderIsNotReplaced) {
  fs::create_directory(target_);
  // A file inside shows that the folder was neither emptied nor recreated.
  ts::WriteBytes(target_ / "inside", "kept");
  EXPECT_FALSE(Save(Parsed("<r/>"), target_));
  EXPECT_TRUE(fs::is_directory(target_));
  EXPECT_EQ(ts::ReadBytes(target_ / "inside"), "kept");
  EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"host.xml"});
}

TEST_F(SaveConfigFileTest, AMissingFolderFailsAndCreatesNothing) {
  EXPECT_FALSE(Save(Parsed("<r/>"), dir_ / "absent" / "host.xml"));
  EXPECT_TRUE(dir_.Entries().empty());
}

TEST_F(SaveConfigFileTest, NullAndEmptyPathsFail) {
  EXPECT_FALSE(SaveConfigFile(Parsed("<r/>"), nullptr));
  EXPECT_FALSE(SaveConfigFile(Parsed("<r/>"), L""));
}

TEST_F(SaveConfigFileTest, TheDocumentIsNotChanged) {
  const TiXmlDocument document = Parsed("<r><a>1</a><b x='y'/></r>");
  // Printed to memory on both sides of the save, so a changed node, attribute or text would make
  // the strings differ.
  TiXmlPrinter before;
  document.Accept(&before);
  ASSERT_TRUE(Save(document, target_));
  TiXmlPrinter after;
  document.Accept(&after);
  EXPECT_EQ(std::string(after.CStr()), std::string(before.CStr()));
}

}  // namespace
}  // namespace mavrelon
