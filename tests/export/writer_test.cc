/*
 * Checks the XML writer against real files in a temporary folder, through both the tree it builds
 * and the bytes it saves. A test loads a path, opens and closes elements, then saves to that same
 * path; a missing file is a valid start. Open elements nest, and a finished first-level element
 * joins the document under the loaded root, or at the top level when there is no root to use.
 * Expected bytes pass through AsTextFile where the line ends depend on the platform, while Printed
 * shows the layout without saving.
 */
#include "export/config_xml_writer.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <tinyxml.h>

#include "config_file/print.h"
#include "files.h"
#include "temp_dir.h"
#include "text_file.h"

namespace mavrelon {
namespace {

namespace fs = std::filesystem;
namespace ts = testing_support;
using export_test::AsTextFile;

// The document as a save lays it out, before any line-end translation.
std::string Printed(const TiXmlDocument& document) {
  return ts::WrittenBytes([&](std::FILE* stream) { PrintConfigDocument(document, stream); });
}

class ConfigXmlWriterTest : public ::testing::Test {
 protected:
  std::wstring File(const char* name, const std::string& bytes) {
    ts::WriteBytes(dir_ / name, bytes);
    return ts::WidePath(dir_ / name);
  }
  // Loading this path leaves IsLoaded false, yet a later Save to it creates the file. Tests that
  // need no starting content use it this way.
  std::wstring Missing() { return ts::WidePath(dir_ / "missing.xml"); }

  ts::TempDir dir_;
  ConfigXmlWriter writer_;
};

TEST_F(ConfigXmlWriterTest, StartsEmpty) {
  EXPECT_FALSE(writer_.IsLoaded());
  EXPECT_EQ(writer_.OpenCount(), 0u);
  EXPECT_EQ(writer_.Document().FirstChild(), nullptr);
}

// Null and "" must be indistinguishable: both give a text child holding "", which prints as
// <a></a> and not as <a />.
TEST_F(ConfigXmlWriterTest, EmptyValuesGiveOneEmptyTextNode) {
  writer_.Load(Missing().c_str());
  // The cast gives both items of the list one type; a bare nullptr beside a literal would not let
  // the loop deduce it.
  for (const wchar_t* value : {static_cast<const wchar_t*>(nullptr), L""}) {
    writer_.OpenElement(L"a");
    writer_.CloseElement(value);
  }
  writer_.WriteString(L"b", nullptr);
  int count = 0;
  for (const TiXmlNode* n = writer_.Document().FirstChild(); n; n = n->NextSibling(), ++count) {
    const TiXmlNode* text = n->FirstChild();
    ASSERT_NE(text, nullptr);
    ASSERT_NE(text->ToText(), nullptr);
    EXPECT_STREQ(text->Value(), "");
    EXPECT_EQ(text->NextSibling(), nullptr);
  }
  // Two <a> from the loop and one <b>. The count also proves that the loop above did not pass by
  // finding no nodes.
  EXPECT_EQ(count, 3);
  ASSERT_TRUE(writer_.Save(Missing().c_str()));
  EXPECT_EQ(ts::ReadBytes(dir_ / "missing.xml"), AsTextFile("<a></a>\n<a></a>\n<b></b>\n"));
}

TEST_F(ConfigXmlWriterTest, ChildrenInClosingOrderThenOneText) {
  writer_.Load(Missing().c_str());
  writer_.OpenElement(L"s");
  writer_.WriteFlag(L"on", true);
  writer_.WriteFlag(L"off", false);
  writer_.OpenElement(L"deep");
  writer_.OpenElement(L"deeper");
  // s, deep and deeper are open; the two flags were closed as they were written and do not count.
  EXPECT_EQ(writer_.OpenCount(), 3u);
  writer_.CloseElement(L"v");
  writer_.CloseElement(nullptr);
  writer_.WriteString(L"last", L"x");
  // Nothing is part of the document while its first-level element is open.
  EXPECT_EQ(writer_.Document().FirstChild(), nullptr);
  writer_.CloseElement(nullptr);
  EXPECT_EQ(writer_.OpenCount(), 0u);

  const TiXmlNode* s = writer_.Document().FirstChild();
  ASSERT_NE(s, nullptr);
  std::string shape;
  for (const TiXmlNode* n = s->FirstChild(); n; n = n->NextSibling())
    shape += n->ToText() ? "#text(" + std::string(n->Value()) + ")" : std::string(n->Value()) + " ";
  // Closing s with null still adds a text node, after the child elements. The printed form below
  // shows no trace of it, so only the tree can prove it is there.
  EXPECT_EQ(shape, "on off deep last #text()");
  EXPECT_EQ(Printed(writer_.Document()),
            "<s>\n    <on>1</on>\n    <off>0</off>\n    <deep>\n        <deeper>v</deeper>\n"
            "    </deep>\n    <last>x</last>\n</s>\n");
}

// An element of the same name is not replaced: the old <s> stays and the new one follows <x/>. The
// root's name does not matter, and the comment after the root stays outside it.
TEST_F(ConfigXmlWriterTest, FirstLevelGoesLastUnderTheLoadedRoot) {
  const std::wstring path = File(
      "host.xml", "<?xml version=\"1.0\"?>\n<any_root><s>old</s><x/></any_root>\n<!--after-->\n");
  writer_.Load(path.c_str());
  ASSERT_TRUE(writer_.IsLoaded());
  writer_.WriteString(L"s", L"new");
  writer_.WriteString(L"t", L"2");
  ASSERT_TRUE(writer_.Save(path.c_str()));
  EXPECT_EQ(ts::ReadBytes(dir_ / "host.xml"),
            AsTextFile("<?xml version=\"1.0\" ?>\n<any_root>\n    <s>old</s>\n    <x />\n"
                       "    <s>new</s>\n    <t>2</t>\n</any_root>\n<!--after-->\n"));
}

TEST_F(ConfigXmlWriterTest, WithoutAFileTheElementIsTheOnlyNode) {
  writer_.Load(Missing().c_str());
  EXPECT_FALSE(writer_.IsLoaded());
  writer_.OpenElement(L"wan_optimization");
  writer_.WriteString(L"a", L"1");
  writer_.CloseElement(nullptr);
  ASSERT_TRUE(writer_.Save(Missing().c_str()));
  EXPECT_EQ(ts::ReadBytes(dir_ / "missing.xml"),
            AsTextFile("<wan_optimization>\n    <a>1</a>\n</wan_optimization>\n"));
}

TEST_F(ConfigXmlWriterTest, AfterAParseErrorTheElementFollowsWhatWasRead) {
  // <open> is never closed, so the parse fails after <ok/> has been read. The new element must
  // then become a sibling of <ok/> at the top level, not its child.
  const std::wstring path = File("broken.xml", "<!--c--><ok/><open>");
  writer_.Load(path.c_str());
  ASSERT_FALSE(writer_.IsLoaded());
  writer_.WriteString(L"s", L"v");
  const TiXmlNode* last = writer_.Document().LastChild();
  ASSERT_NE(last, nullptr);
  EXPECT_STREQ(last->Value(), "s");
  EXPECT_EQ(last->Parent(), &writer_.Document());
}

// Here the load succeeds but finds no root element, so IsLoaded alone does not decide where a new
// element goes.
TEST_F(ConfigXmlWriterTest, ALoadedFileWithoutElementsTakesItAtTheTopLevel) {
  const std::wstring path = File("bare.xml", "<?xml version=\"1.0\"?>\n<!-- nothing else -->\n");
  writer_.Load(path.c_str());
  ASSERT_TRUE(writer_.IsLoaded());
  writer_.WriteString(L"s", L"v");
  ASSERT_TRUE(writer_.Save(path.c_str()));
  EXPECT_EQ(ts::ReadBytes(dir_ / "bare.xml"),
            AsTextFile("<?xml version=\"1.0\" ?>\n<!-- nothing else -->\n<s>v</s>\n"));
}

// Tried twice: before anything was written, and after a first-level element was finished, when the
// open count is back at 0. The snapshot shows that the throw comes before the tree is touched.
TEST_F(ConfigXmlWriterTest, CloseWithNothingOpenThrowsAndChangesNothing) {
  const std::wstring path = File("host.xml", "<r><a>1</a></r>");
  writer_.Load(path.c_str());
  EXPECT_THROW(writer_.CloseElement(L"v"), std::out_of_range);
  writer_.WriteString(L"b", L"2");
  const std::string before = Printed(writer_.Document());
  EXPECT_THROW(writer_.CloseElement(nullptr), std::out_of_range);
  EXPECT_EQ(Printed(writer_.Document()), before);
  EXPECT_EQ(writer_.OpenCount(), 0u);
  // Still usable afterwards.
  writer_.WriteString(L"c", L"3");
  EXPECT_EQ(Printed(writer_.Document()), "<r>\n    <a>1</a>\n    <b>2</b>\n    <c>3</c>\n</r>\n");
}

// inner is closed, but into open, which has not reached the document, so neither is saved. Save
// does not close it either: the count stays 1.
TEST_F(ConfigXmlWriterTest, SaveLeavesOpenElementsOut) {
  const std::wstring path = File("host.xml", "<r />");
  writer_.Load(path.c_str());
  writer_.OpenElement(L"open");
  writer_.WriteString(L"inner", L"1");
  ASSERT_TRUE(writer_.Save(path.c_str()));
  EXPECT_EQ(ts::ReadBytes(dir_ / "host.xml"), AsTextFile("<r />\n"));
  EXPECT_EQ(writer_.OpenCount(), 1u);
}

// Closed children sit in both the outermost and the innermost open element, so destruction has to
// free whole subtrees at different depths.
TEST(ConfigXmlWriterLifetime, DestroysElementsStillOpen) {
  // Leaks would be reported by the sanitizer at exit.
  auto writer = std::make_unique<ConfigXmlWriter>();
  writer->OpenElement(L"a");
  writer->WriteString(L"closed_into_a", L"1");
  writer->OpenElement(L"b");
  writer->OpenElement(L"c");
  writer->WriteString(L"closed_into_c", L"2");
  EXPECT_EQ(writer->OpenCount(), 3u);
  writer.reset();
}

// TinyXML's own load and save of the same source gives the reference, so the writer's layout must
// match the library's byte for byte on a real file.
TEST_F(ConfigXmlWriterTest, SaveRightAfterLoadReprintsTheFile) {
  const fs::path source = ts::DataFile("export/real/gdb-syscalls-aarch64.xml");
  const std::wstring target = File("copy.xml", ts::ReadBytes(source));
  writer_.Load(target.c_str());
  ASSERT_TRUE(writer_.IsLoaded());
  ASSERT_TRUE(writer_.Save(target.c_str()));

  TiXmlDocument reference;
  ASSERT_TRUE(reference.LoadFile(source.string().c_str()));
  const fs::path expected = dir_ / "expected.xml";
  ASSERT_TRUE(reference.SaveFile(expected.string().c_str()));
  EXPECT_EQ(ts::ReadBytes(dir_ / "copy.xml"), ts::ReadBytes(expected));
}

// TinyXML remembers a mark it has read and its SaveFile writes it back; the writer's save must
// drop it.
TEST_F(ConfigXmlWriterTest, ASavedFileNeverStartsWithAByteOrderMark) {
  const std::wstring path = File("marked.xml", "\xEF\xBB\xBF<r><a>1</a></r>");
  writer_.Load(path.c_str());
  ASSERT_TRUE(writer_.IsLoaded());
  ASSERT_TRUE(writer_.Save(path.c_str()));
  EXPECT_EQ(ts::ReadBytes(dir_ / "marked.xml"), AsTextFile("<r>\n    <a>1</a>\n</r>\n"));
}

// The tree holds & and < unescaped, since escaping belongs to printing. The last character is a
// surrogate pair where wchar_t has 16 bits and must still become one four-byte sequence.
TEST_F(ConfigXmlWriterTest, NamesAndValuesAreStoredAsUtf8) {
  writer_.Load(Missing().c_str());
  writer_.WriteString(L"n\u00e9", L"\u20ac & <\U0001F600>");
  const TiXmlNode* element = writer_.Document().FirstChild();
  ASSERT_NE(element, nullptr);
  EXPECT_STREQ(element->Value(), "n\xC3\xA9");
  EXPECT_STREQ(element->FirstChild()->Value(), "\xE2\x82\xAC & <\xF0\x9F\x98\x80>");
}

// Only what the load found is replaced: any other path would be a file that
// the writer never looked at.
TEST_F(ConfigXmlWriterTest, SavesIntoTheLoadedFileAlone) {
  const std::wstring loaded = File("host.xml", "<r />");
  const std::wstring other = File("other.xml", "<other />");
  writer_.Load(loaded.c_str());
  writer_.WriteString(L"s", L"v");
  // An existing file, a missing one and an empty path; null follows below. None may be written or
  // created, which the folder listing confirms.
  for (const std::wstring& path : {other, Missing(), std::wstring()}) {
    SCOPED_TRACE(std::string(path.begin(), path.end()));
    EXPECT_FALSE(writer_.Save(path.c_str()));
  }
  EXPECT_FALSE(writer_.Save(nullptr));
  EXPECT_EQ(ts::ReadBytes(dir_ / "other.xml"), "<other />");
  EXPECT_EQ(ts::ReadBytes(dir_ / "host.xml"), "<r />");
  EXPECT_EQ(dir_.Entries(), (std::vector<std::string>{"host.xml", "other.xml"}));
  // The refused saves must not have lost the document or the loaded path.
  ASSERT_TRUE(writer_.Save(loaded.c_str()));
  EXPECT_EQ(ts::ReadBytes(dir_ / "host.xml"), AsTextFile("<r>\n    <s>v</s>\n</r>\n"));
}

TEST_F(ConfigXmlWriterTest, AFailedSaveLeavesTheWriterUsable) {
  writer_.Load(Missing().c_str());
  writer_.WriteString(L"a", L"1");
  // Where the load found nothing, a folder that appeared is not replaced.
  fs::create_directory(dir_ / "missing.xml");
  EXPECT_FALSE(writer_.Save(Missing().c_str()));
  EXPECT_TRUE(fs::is_directory(dir_ / "missing.xml"));
  // This remove succeeds only on an empty folder, so it also shows that the failed save put
  // nothing inside.
  fs::remove(dir_ / "missing.xml");
  EXPECT_TRUE(dir_.Entries().empty());
  // No new Load: the element written before the failure is still there to save.
  ASSERT_TRUE(writer_.Save(Missing().c_str()));
  EXPECT_EQ(ts::ReadBytes(dir_ / "missing.xml"), AsTextFile("<a>1</a>\n"));
}

}  // namespace
}  // namespace mavrelon
