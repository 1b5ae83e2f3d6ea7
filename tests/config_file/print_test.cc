#include "config_file/print.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>
#include <tinyxml.h>

#include "config_file/load.h"
#include "files.h"

namespace mavrelon {
namespace {

namespace ts = testing_support;

// Both printers write into a binary temporary stream, so that what is
// compared is what they wrote, before any line-end translation.
template <typename Print>
std::string Capture(Print print) {
  return ts::WrittenBytes([&](std::FILE* stream) { print(stream); });
}

std::string Ours(const TiXmlDocument& document) {
  return Capture([&](std::FILE* out) { PrintConfigDocument(document, out); });
}

// Goes through SaveFile because that is the call that also writes the byte order mark of a flagged
// document.
std::string TinyXmls(const TiXmlDocument& document) {
  return Capture([&](std::FILE* out) { document.SaveFile(out); });
}

// Throws because the fatal gtest assertions need a function that returns void. The text is passed
// as a C string and ends at its first zero byte, so a case that wants one in the tree writes
// "&#0;".
TiXmlDocument Parsed(const std::string& text) {
  TiXmlDocument document;
  document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UNKNOWN);
  if (document.Error()) throw std::runtime_error("fixture does not parse: " + text);
  return document;
}

// The name becomes part of the gtest name: letters, digits and underscores only, and unique within
// its suite.
struct PrintCase {
  const char* name;
  const char* xml;
  const char* printed;
};

// gtest finds this by argument-dependent lookup; without it a failure would show the struct as raw
// bytes.
void PrintTo(const PrintCase& c, std::ostream* os) { *os << c.name; }

class CdataPrint : public ::testing::TestWithParam<PrintCase> {};

TEST_P(CdataPrint, FollowsTheCdataRule) {
  EXPECT_EQ(Ours(Parsed(GetParam().xml)), GetParam().printed);
}

// A section stands on a line of its own, one level below its parent, and ends that line itself. A
// sibling element or section after it starts with another line end, hence the blank line before <b
// />; an end tag adds none. In OnlyChildOfNestedElement <a> is at level 1, so the section gets 8
// blanks and </a> gets 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, CdataPrint,
    ::testing::Values(PrintCase{"OnlyChildOfTopLevelElement", "<a><![CDATA[x]]></a>",
                                "<a>\n    <![CDATA[x]]>\n</a>\n"},
                      // TinyXML itself would put </a> at the start of its line here.
                      PrintCase{"OnlyChildOfNestedElement", "<r><a><![CDATA[x]]></a></r>",
                                "<r>\n    <a>\n        <![CDATA[x]]>\n    </a>\n</r>\n"},
                      PrintCase{"OnlyChildTwoLevelsDown", "<r><s><a><![CDATA[x]]></a></s></r>",
                                "<r>\n    <s>\n        <a>\n            <![CDATA[x]]>\n"
                                "        </a>\n    </s>\n</r>\n"},
                      // ... and a blank line before </r>.
                      PrintCase{"AfterAnElement", "<r><b/><![CDATA[x]]></r>",
                                "<r>\n    <b />\n    <![CDATA[x]]>\n</r>\n"},
                      PrintCase{"AfterText", "<r>t<![CDATA[x]]></r>",
                                "<r>t\n    <![CDATA[x]]>\n</r>\n"},
                      PrintCase{"FirstOfSeveralChildren", "<r><![CDATA[x]]><b/></r>",
                                "<r>\n    <![CDATA[x]]>\n\n    <b />\n</r>\n"},
                      PrintCase{"TwoInARow", "<a><![CDATA[x]]><![CDATA[y]]></a>",
                                "<a>\n    <![CDATA[x]]>\n\n    <![CDATA[y]]>\n</a>\n"},
                      PrintCase{"ContentUnescaped", "<a><![CDATA[<&>\"' \t]]></a>",
                                "<a>\n    <![CDATA[<&>\"' \t]]>\n</a>\n"},
                      PrintCase{"AtTopLevel", "<![CDATA[x]]><r/>", "\n<![CDATA[x]]>\n\n<r />\n"}),
    [](const auto& info) { return std::string(info.param.name); });

class TreePrint : public ::testing::TestWithParam<PrintCase> {};

// The literal pins the layout itself; the second comparison shows that the literal is TinyXML's
// layout too.
TEST_P(TreePrint, PrintsAsTinyXml) {
  const TiXmlDocument document = Parsed(GetParam().xml);
  const std::string printed = Ours(document);
  EXPECT_EQ(printed, GetParam().printed);
  EXPECT_EQ(printed, TinyXmls(document));
}

// Some results are easy to misread: a value holding a double quote is put in single quotes and
// still escaped, a control character becomes a reference of two hex digits (&#x1; gives &#x01;),
// text after an element stays on that element's line, and a declaration inside an element is not
// indented.
INSTANTIATE_TEST_SUITE_P(
    Cases, TreePrint,
    ::testing::Values(
        PrintCase{"EmptyElement", "<a/>", "<a />\n"},
        PrintCase{"TextOnOneLine", "<a>  some   text \n here </a>", "<a>some text here</a>\n"},
        PrintCase{"NestedElements", "<r><a><b>1</b><c/></a><d>x</d></r>",
                  "<r>\n    <a>\n        <b>1</b>\n        <c />\n    </a>\n    <d>x</d>\n</r>\n"},
        PrintCase{"Attributes", "<a x=\"1\" y='say \"hi\"' z=\"it's &amp; &lt;\"/>",
                  "<a x=\"1\" y='say &quot;hi&quot;' z=\"it&apos;s &amp; &lt;\" />\n"},
        PrintCase{"EscapedText", "<a>&lt;&amp;&gt;&quot;&apos;&#x1;&#9;\xC3\xA9</a>",
                  "<a>&lt;&amp;&gt;&quot;&apos;&#x01;&#x09;\xC3\xA9</a>\n"},
        PrintCase{"ZeroByteInText", "<a>x&#0;y</a>", "<a>x&#x00;y</a>\n"},
        PrintCase{"MixedTextAndElements", "<r>one<b/>two</r>", "<r>one\n    <b />two\n</r>\n"},
        PrintCase{"CommentsAndUnknown",
                  "<!DOCTYPE r SYSTEM \"r.dtd\"><!-- top --><r><!--in-->\n<x/></r>",
                  "<!DOCTYPE r SYSTEM \"r.dtd\">\n<!-- top -->\n<r>\n    <!--in-->\n"
                  "    <x />\n</r>\n"},
        PrintCase{"Declarations", "<?xml version='1.0' encoding='UTF-8' standalone='yes'?><r/>",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n<r />\n"},
        PrintCase{"DeclarationInsideElement", "<r><?xml version='1.0'?></r>",
                  "<r>\n<?xml version=\"1.0\" ?>\n</r>\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Built by hand, since parsing "<a></a>" gives an element without children, which prints as "<a
// />". LinkEndChild hands each node to its parent, so nothing is deleted here.
TEST(Print, ElementClosedWithEmptyTextHasStartAndEndTag) {
  TiXmlDocument document;
  auto* element = new TiXmlElement("a");
  element->LinkEndChild(new TiXmlText(""));
  document.LinkEndChild(element);
  EXPECT_EQ(Ours(document), "<a></a>\n");
  EXPECT_EQ(Ours(document), TinyXmls(document));
}

TEST(Print, EmptyTextAfterChildElementsPrintsNothing) {
  TiXmlDocument document;
  auto* section = new TiXmlElement("s");
  auto* child = new TiXmlElement("c");
  child->LinkEndChild(new TiXmlText("1"));
  section->LinkEndChild(child);
  section->LinkEndChild(new TiXmlText(""));
  document.LinkEndChild(section);
  EXPECT_EQ(Ours(document), "<s>\n    <c>1</c>\n</s>\n");
  EXPECT_EQ(Ours(document), TinyXmls(document));
}

TEST(Print, NeverWritesAByteOrderMark) {
  // Parsing a marked text flags the document for a mark; TinyXML would write it.
  const TiXmlDocument document = Parsed("\xEF\xBB\xBF<a>x</a>");
  // Shows that the document really is flagged for a mark; without that the next check would prove
  // nothing.
  ASSERT_EQ(TinyXmls(document), "\xEF\xBB\xBF<a>x</a>\n");
  EXPECT_EQ(Ours(document), "<a>x</a>\n");
}

TEST(Print, EmptyDocumentPrintsNothing) { EXPECT_EQ(Ours(TiXmlDocument()), ""); }

TEST(Print, DeepIndentation) {
  std::string xml, expected;
  constexpr int kDepth = 20;
  for (int i = 0; i < kDepth; ++i) xml += "<e>";
  xml += "v";
  for (int i = 0; i < kDepth; ++i) xml += "</e>";
  const TiXmlDocument document = Parsed(xml);
  const std::string printed = Ours(document);
  // The outermost element has no indentation, so the innermost of 20 has 4 * 19 = 76 blanks. The
  // leading line end makes the count exact: one blank more and the search fails.
  EXPECT_NE(printed.find("\n" + std::string(std::size_t{4} * (kDepth - 1), ' ') + "<e>v</e>\n"),
            std::string::npos);
  EXPECT_EQ(printed, TinyXmls(document));
}

// Files nobody wrote for this test, loaded by the module's own loader.
class RealFilePrint : public ::testing::TestWithParam<const char*> {};

TEST_P(RealFilePrint, PrintsAsTinyXmlSaveFile) {
  const std::filesystem::path file = ts::DataFile(std::string("export/real/") + GetParam());
  TiXmlDocument document;
  ASSERT_TRUE(LoadConfigFile(document, ts::WidePath(file).c_str())) << file;
  const std::string printed = Ours(document);
  ASSERT_EQ(printed.find("<![CDATA["), std::string::npos) << "fixture must hold no CDATA";
  EXPECT_GT(printed.size(), ts::ReadBytes(file).size() / 2);
  EXPECT_EQ(printed, TinyXmls(document));
  // Printed into memory, grown step by step over files of many sizes: the
  // same bytes.
  const PrintedText in_memory = PrintedConfigDocument(document);
  EXPECT_EQ(std::string(in_memory.data(), in_memory.size()), printed);
}

// No name generator here: '-' and '.' may not stand in a test name, so gtest numbers these.
INSTANTIATE_TEST_SUITE_P(Fixtures, RealFilePrint,
                         ::testing::Values("fontconfig-fonts-persian.conf",
                                           "gdb-syscalls-aarch64.xml", "maven-settings.xml",
                                           "cmake-msbuild-nasm.xml", "xkb-rules-base-extras.xml"));

TEST(Print, WriteErrorsStayInTheStream) {
  // A stream opened for reading refuses every write.
  const std::filesystem::path file = ts::DataFile("export/real/maven-settings.xml");
  std::FILE* read_only = std::fopen(file.string().c_str(), "rb");
  ASSERT_NE(read_only, nullptr);
  PrintConfigDocument(Parsed("<a>x</a>"), read_only);
  // The error flag has to be read before fclose, which ends the stream.
  EXPECT_NE(std::ferror(read_only), 0);
  std::fclose(read_only);
}

}  // namespace
}  // namespace mavrelon
