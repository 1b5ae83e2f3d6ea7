/*
 * Saves documents with SaveConfigFile into a temporary folder and compares the bytes on disk,
 * mostly with the printed form passed through AsTextFile. Several tests also list the folder, so
 * that a leftover file beside the target would fail them. Failed saves must return false and leave
 * what was there as it was.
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

TiXmlDocument Parsed(const char* text) {
  TiXmlDocument document;
  document.Parse(text, nullptr, TIXML_ENCODING_UNKNOWN);
  if (document.Error()) throw std::runtime_error("fixture does not parse");
  return document;
}

bool Save(const TiXmlDocument& document, const fs::path& path) {
  return SaveConfigFile(document, ts::WidePath(path).c_str());
}

class SaveConfigFileTest : public ::testing::Test {
 protected:
  // Must stay ahead of target_: members are initialized in the order of declaration, and target_
  // is built from this one. gtest makes a new fixture object for each test.
  ts::TempDir dir_;
  fs::path target_ = dir_ / "host.xml";
};

TEST_F(SaveConfigFileTest, CreatesAMissingFile) {
  ASSERT_TRUE(Save(Parsed("<r><a>1</a></r>"), target_));
  EXPECT_EQ(ts::ReadBytes(target_), AsTextFile("<r>\n    <a>1</a>\n</r>\n"));
  EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"host.xml"});
}

TEST_F(SaveConfigFileTest, ReplacesTheWholeOfAnExistingFile) {
  // Far longer than the new content, so a save that wrote over the start without cutting the file
  // would leave a tail of 'x'.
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
  const TiXmlDocument marked = Parsed("\xEF\xBB\xBF<r/>");
  ASSERT_TRUE(Save(marked, target_));
  EXPECT_EQ(ts::ReadBytes(target_), AsTextFile("<r />\n"));
}

TEST_F(SaveConfigFileTest, AnEmptyDocumentGivesAnEmptyFile) {
  ts::WriteBytes(target_, "<old/>");
  // Nothing to print is still a success, and the old content must go.
  ASSERT_TRUE(Save(TiXmlDocument(), target_));
  EXPECT_EQ(ts::ReadBytes(target_), "");
}

TEST_F(SaveConfigFileTest, AFolderIsNotReplaced) {
  fs::create_directory(target_);
  // The file inside would show a save that removed or emptied the folder before failing.
  ts::WriteBytes(target_ / "inside", "kept");
  EXPECT_FALSE(Save(Parsed("<r/>"), target_));
  EXPECT_TRUE(fs::is_directory(target_));
  EXPECT_EQ(ts::ReadBytes(target_ / "inside"), "kept");
  EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"host.xml"});
}

TEST_F(SaveConfigFileTest, AMissingFolderFailsAndCreatesNothing) {
  // The parent folder has to exist already; the save does not create it.
  EXPECT_FALSE(Save(Parsed("<r/>"), dir_ / "absent" / "host.xml"));
  EXPECT_TRUE(dir_.Entries().empty());
}

TEST_F(SaveConfigFileTest, NullAndEmptyPathsFail) {
  EXPECT_FALSE(SaveConfigFile(Parsed("<r/>"), nullptr));
  EXPECT_FALSE(SaveConfigFile(Parsed("<r/>"), L""));
}

TEST_F(SaveConfigFileTest, TheDocumentIsNotChanged) {
  const TiXmlDocument document = Parsed("<r><a>1</a><b x='y'/></r>");
  TiXmlPrinter before;
  document.Accept(&before);
  ASSERT_TRUE(Save(document, target_));
  // A second printer, because a TiXmlPrinter adds each visit to the text it already holds.
  TiXmlPrinter after;
  document.Accept(&after);
  EXPECT_EQ(std::string(after.CStr()), std::string(before.CStr()));
}

}  // namespace
}  // namespace mavrelon
