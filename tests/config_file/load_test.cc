#include "config_file/load.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>

#include "files.h"
#include "temp_dir.h"

namespace mavrelon {
namespace {

using testing_support::TempDir;
using testing_support::WidePath;
using testing_support::WriteBytes;

// The tree as one line per node: its type, depth and value, so two loads can
// be compared whole.
std::string Describe(const TiXmlNode& node, int depth = 0) {
  std::string out;
  for (const TiXmlNode* child = node.FirstChild(); child != nullptr; child = child->NextSibling()) {
    out += std::to_string(child->Type()) + ":" + std::to_string(depth) + ":" + child->ValueStr();
    if (const TiXmlElement* element = child->ToElement()) {
      for (const TiXmlAttribute* a = element->FirstAttribute(); a != nullptr; a = a->Next())
        out += " " + std::string(a->Name()) + "=" + a->Value();
    }
    out += "\n" + Describe(*child, depth + 1);
  }
  return out;
}

class LoadConfigFileTest : public ::testing::Test {
 protected:
  bool Load(const std::string& bytes, TiXmlDocument& document) {
    WriteBytes(dir_ / "config.xml", bytes);
    return LoadConfigFile(document, WidePath(dir_ / "config.xml").c_str());
  }
  TempDir dir_;
};

const char kConfig[] =
    "<?xml version=\"1.0\"?>\n"
    "<!-- host configuration -->\n"
    "<quorvane_configuration>\n"
    "  <wan_optimization a=\"1\">\n"
    "    <enabled>1</enabled>\n"
    "  </wan_optimization>\n"
    "</quorvane_configuration>\n";

TEST_F(LoadConfigFileTest, ByteOrderMarkAndLineEndsDoNotChangeTheTree) {
  TiXmlDocument plain, marked, crlf, cr;
  ASSERT_TRUE(Load(kConfig, plain));
  ASSERT_TRUE(Load("\xEF\xBB\xBF" + std::string(kConfig), marked));
  std::string with_crlf, with_cr;
  for (char c : std::string(kConfig)) {
    with_crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    with_cr += c == '\n' ? '\r' : c;
  }
  ASSERT_TRUE(Load(with_crlf, crlf));
  ASSERT_TRUE(Load(with_cr, cr));
  const std::string expected = Describe(plain);
  EXPECT_EQ(Describe(marked), expected);
  EXPECT_EQ(Describe(crlf), expected);
  EXPECT_EQ(Describe(cr), expected);
  // TinyXML writes a byte-order mark on save only for a document that it saw
  // begin with one.
  const std::string saved = (dir_ / "saved.xml").string();
  ASSERT_TRUE(marked.SaveFile(saved.c_str()));
  EXPECT_NE(testing_support::ReadBytes(saved).rfind("<?xml", 0), std::string::npos);
}

TEST_F(LoadConfigFileTest, LineEndsInsideTextBecomeLf) {
  TiXmlDocument document;
  ASSERT_TRUE(Load("<a><![CDATA[x\r\ny\rz]]></a>", document));
  EXPECT_STREQ(document.RootElement()->GetText(), "x\ny\nz");
}

TEST_F(LoadConfigFileTest, RefusesShortEmptyAndMalformedFiles) {
  const std::string cases[] = {
      "",
      "<a>",
      "\xEF\xBB\xBF",
      "   ",
      "\xEF\xBB\xBFx",  // four bytes: parsed from the fourth alone
      "<a><b></a>",
      "not xml at all",
      "<a></a",
  };
  for (const std::string& bytes : cases) {
    TiXmlDocument document;
    EXPECT_FALSE(Load(bytes, document)) << bytes;
  }
}

TEST_F(LoadConfigFileTest, EmptiesTheDocumentFirstAndKeepsWhatParsedBeforeAnError) {
  TiXmlDocument document;
  document.LinkEndChild(new TiXmlElement("stale"));
  ASSERT_FALSE(Load("<!-- first --><a><b></a>", document));
  ASSERT_NE(document.FirstChild(), nullptr);
  EXPECT_EQ(document.FirstChild()->ValueStr(), " first ");
  EXPECT_EQ(document.FirstChildElement("stale"), nullptr);
}

TEST_F(LoadConfigFileTest, MissingFileLeavesTheDocumentAlone) {
  TiXmlDocument document;
  document.LinkEndChild(new TiXmlElement("kept"));
  EXPECT_FALSE(LoadConfigFile(document, WidePath(dir_ / "missing.xml").c_str()));
  EXPECT_FALSE(LoadConfigFile(document, nullptr));
  EXPECT_NE(document.FirstChildElement("kept"), nullptr);
}

TEST_F(LoadConfigFileTest, TextEndsAtTheFirstZeroByte) {
  TiXmlDocument document;
  EXPECT_TRUE(Load(std::string("<a>1</a>\0<b>", 12), document));
  EXPECT_EQ(document.FirstChildElement("b"), nullptr);
}

std::string Nested(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "<e>";
  for (int i = 0; i < depth; ++i) text += "</e>";
  return text;
}

TEST_F(LoadConfigFileTest, NestingLimit) {
  TiXmlDocument at_limit, past_limit, far_past;
  EXPECT_TRUE(Load(Nested(kMaxNestingDepth), at_limit));
  EXPECT_FALSE(Load(Nested(kMaxNestingDepth + 1), past_limit));
  EXPECT_EQ(past_limit.FirstChild(), nullptr);   // refused before parsing
  EXPECT_FALSE(Load(Nested(100000), far_past));  // would overflow the stack
}

}  // namespace
}  // namespace mavrelon

namespace mavrelon {
namespace {

TEST_F(LoadConfigFileTest, ToldWhetherTheTreeHoldsTheWholeFile) {
  const std::pair<std::string, bool> cases[] = {
      {"<r><a>1</a></r>", true},
      {"<r/>\n\n", true},
      {"<?xml version='1.0'?><!-- only nodes without a root -->", true},
      {std::string("<r/>\0\0", 6), true},
      {"<r/>trailing text", false},
      {"<!DOCTYPE r [<!ELEMENT r ANY>]><r/>", false},
      {std::string("<r/>\0<s/>", 9), false},
  };
  for (const auto& [bytes, whole] : cases) {
    TiXmlDocument document;
    bool read_whole = !whole;
    WriteBytes(dir_ / "config.xml", bytes);
    ASSERT_TRUE(LoadConfigFile(document, WidePath(dir_ / "config.xml").c_str(), &read_whole));
    EXPECT_EQ(read_whole, whole) << bytes;
  }
}

}  // namespace
}  // namespace mavrelon
