#include "config_file/load.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstdio>
#include <string>

#include "config_file/print.h"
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
  // The walk starts at the children, so node itself is not in the text. For <a b="1">x</a> it
  // gives "1:0:a b=1" and then "4:1:x", where 1 and 4 are TinyXML's types for an element and a
  // text.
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

// Gives a test a directory of its own. Load writes the same config.xml anew on each call, so one
// test can load several variants, each into its own document. Tests that need another form of the
// loader write the file themselves and use dir_ directly.
class LoadConfigFileTest : public ::testing::Test {
 protected:
  bool Load(const std::string& bytes, TiXmlDocument& document) {
    WriteBytes(dir_ / "config.xml", bytes);
    return LoadConfigFile(document, WidePath(dir_ / "config.xml").c_str());
  }
  TempDir dir_;
};

// Its line ends are LF only, which lets the first test derive the CR LF and CR variants by
// replacing each one. The declaration at its start is what that test looks for in the saved file.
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
    // One LF becomes two bytes here and stays one byte in with_cr, so the two variants differ from
    // the plain text in nothing but their line ends.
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
  // With position 0, rfind can match only at the very start. It therefore gives npos when the
  // saved file begins with a mark, even though the declaration follows it.
  EXPECT_NE(testing_support::ReadBytes(saved).rfind("<?xml", 0), std::string::npos);
}

TEST_F(LoadConfigFileTest, LineEndsInsideTextBecomeLf) {
  TiXmlDocument document;
  // CR LF must become one LF and the lone CR another. CDATA is used because TinyXML condenses
  // white space in ordinary text by default, which would turn the line ends into blanks and hide
  // the difference.
  ASSERT_TRUE(Load("<a><![CDATA[x\r\ny\rz]]></a>", document));
  EXPECT_STREQ(document.RootElement()->GetText(), "x\ny\nz");
}

TEST_F(LoadConfigFileTest, TheSmallestFilesThatLoad) {
  // Four bytes of markup are the least that loads; the mark does not count towards them, and it
  // does no harm before them.
  for (const std::string bytes : {"<a/>", "\xEF\xBB\xBF<a/>"}) {
    TiXmlDocument document;
    EXPECT_TRUE(Load(bytes, document)) << bytes;
  }
}

TEST_F(LoadConfigFileTest, RefusesShortEmptyAndMalformedFiles) {
  // These fail for different reasons: nothing to parse, an element left open, text where markup
  // must begin, closing tags out of order, and a closing tag cut before its '>'. Only the boolean
  // is checked here; the outcome cases below tell such reasons apart.
  const std::string cases[] = {
      "",
      "<a>",
      "\xEF\xBB\xBF",
      "   ",
      "\xEF\xBB\xBFx",  // four bytes: parsed from the fourth alone
      "\xEF\xBB <a/>",  // no byte-order mark: EF BB and a blank are text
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
  // LinkEndChild hands the element to the document, which deletes it, so the test must not.
  document.LinkEndChild(new TiXmlElement("stale"));
  // The comment parses, then </a> meets the open <b> and the load fails. The comment must still be
  // there and the stale element gone, which shows that the document was emptied before the parse
  // and not after the error.
  ASSERT_FALSE(Load("<!-- first --><a><b></a>", document));
  ASSERT_NE(document.FirstChild(), nullptr);
  EXPECT_EQ(document.FirstChild()->ValueStr(), " first ");
  EXPECT_EQ(document.FirstChildElement("stale"), nullptr);
}

TEST_F(LoadConfigFileTest, MissingFileLeavesTheDocumentAlone) {
  TiXmlDocument document;
  document.LinkEndChild(new TiXmlElement("kept"));
  // Unlike a file that was read and then refused, a file that is missing, or a null path, must not
  // cost the caller the tree it already holds.
  EXPECT_FALSE(LoadConfigFile(document, WidePath(dir_ / "missing.xml").c_str()));
  EXPECT_FALSE(LoadConfigFile(document, nullptr));
  EXPECT_NE(document.FirstChildElement("kept"), nullptr);
}

TEST_F(LoadConfigFileTest, TextEndsAtTheFirstZeroByte) {
  TiXmlDocument document;
  // The length 12 is 8 bytes of <a>1</a>, the zero and 3 bytes of <b>; without it the string would
  // end at the zero. The <b> is left open, so the load would fail if the parser got that far.
  EXPECT_TRUE(Load(std::string("<a>1</a>\0<b>", 12), document));
  EXPECT_EQ(document.FirstChildElement("b"), nullptr);
}

// TinyXML steps over as many bytes as a UTF-8 lead byte announces before it
// looks again: a file that ends in one must not have it read past the text's
// buffer (the sanitizer build instruments TinyXML to see it).
TEST_F(LoadConfigFileTest, AFileThatEndsInALeadByteIsNotReadPastItsEnd) {
  for (const char* lead : {"\xC3", "\xE0", "\xF0", "\xF4"}) {
    for (const char* before : {"<a>", "<a b='", "<a><!--", "<a><![CDATA[", "<a "}) {
      SCOPED_TRACE(std::string(before) + lead);
      TiXmlDocument document;
      EXPECT_FALSE(
          Load(std::string("<?xml version=\"1.0\"?>\n<quorvane_configuration>") + before + lead,
               document));
    }
  }
}

// Elements inside one another, with no text: Nested(2) is "<e><e></e></e>", so depth is the level
// of the innermost element.
std::string Nested(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "<e>";
  for (int i = 0; i < depth; ++i) text += "</e>";
  return text;
}

TEST_F(LoadConfigFileTest, NestingLimit) {
  TiXmlDocument at_limit, past_limit, far_past;
  // The limit itself is allowed: kMaxNestingDepth levels load, and one more is refused.
  EXPECT_TRUE(Load(Nested(kMaxNestingDepth), at_limit));
  EXPECT_FALSE(Load(Nested(kMaxNestingDepth + 1), past_limit));
  EXPECT_EQ(past_limit.FirstChild(), nullptr);   // refused before parsing
  EXPECT_FALSE(Load(Nested(100000), far_past));  // would overflow the stack
}

}  // namespace
}  // namespace mavrelon

namespace mavrelon {
namespace {

// A file that must load, with what read_whole must then say. A file that fails to load does not
// belong in this table, since the test asserts the load first. The field what becomes part of the
// test's name, so it must be unique and hold letters and digits only.
struct WholeCase {
  const char* what;
  std::string bytes;
  bool whole;
};

// A macro and not a constant, so that it joins the literals next to it. A declaration that names
// no encoding makes TinyXML read what follows as UTF-8, and so keep references above ASCII as full
// characters.
#define UTF8_DECLARATION "<?xml version=\"1.0\"?>"

// GoogleTest finds this by the argument's type and prints the short name in place of the struct's
// bytes.
void PrintTo(const WholeCase& c, std::ostream* out) { *out << c.what; }

class ReadWhole : public LoadConfigFileTest, public ::testing::WithParamInterface<WholeCase> {};

TEST_P(ReadWhole, ToldWhetherTheTreeHoldsEverythingTheFileHeld) {
  TiXmlDocument document;
  // Starts as the opposite of the expected value, so a load that does not set the flag fails in
  // either direction.
  bool read_whole = !GetParam().whole;
  WriteBytes(dir_ / "config.xml", GetParam().bytes);
  ASSERT_TRUE(LoadConfigFile(document, WidePath(dir_ / "config.xml").c_str(), &read_whole));
  EXPECT_EQ(read_whole, GetParam().whole);
}

// Some cases rest on arithmetic. The explicit lengths count the zeros: 4 + 2 = 6 for zeros at the
// end, 4 + 1 + 4 = 9 for <s/> after one. In WrapsToALetter, 100000041 is 2^32 + 0x41, which 32
// bits cut to 41, the letter A. Reference 256 is 0x100, whose low byte is 0, and 20AC would keep
// only AC. In LeadByteTakesTheClosingQuote, C3 leads a sequence of two bytes, so a parser that
// steps by sequences takes the quote as its second byte and reads on past it.
INSTANTIATE_TEST_SUITE_P(
    Files, ReadWhole,
    ::testing::Values(
        WholeCase{"EndsRightAfterTheRoot", "<r><a>1</a></r>", true},
        WholeCase{"BlankLinesAfterTheRoot", "<r/>\n\n", true},
        WholeCase{"OnlyNodesWithoutARoot",
                  "<?xml version='1.0'?><!-- only nodes without a root -->", true},
        WholeCase{"ZeroBytesAtTheEnd", std::string("<r/>\0\0", 6), true},
        WholeCase{"TextAfterTheRoot", "<r/>trailing text", false},
        WholeCase{"AnElementAfterAZeroByte", std::string("<r/>\0<s/>", 9), false},
        // Declarations as TinyXML keeps them, and as it does not.
        WholeCase{"FullDeclaration",
                  "<?xml version=\"1.0\" encoding='UTF-8' standalone=\"yes\" ?>\n<r/>", true},
        WholeCase{"DeclarationInAnElement", "<r>\n\t<?xml version=\"1.0\"?></r>", true},
        WholeCase{"AnotherInstructionThatBeginsWithXml",
                  UTF8_DECLARATION "\n<?xml-stylesheet href=\"a.xsl\"?>\n<r/>", false},
        WholeCase{"XmlModelInstruction", "<?xml-model href=\"m.rng\"?><r/>", false},
        WholeCase{"InstructionSwallowingAnElement",
                  "<r><?xml <vpn_gateway psk=\"s3cret\"/><b/></r>", false},
        WholeCase{"GivenUpOnAfterTheRoot", "<r/><?xml version=1.0\"?><more/>", false},
        WholeCase{"UnquotedValue", "<?xml version=1.0?><r/>", false},
        WholeCase{"OtherPseudoAttribute", "<?xml version=\"1.0\" lang=\"en\"?><r/>", false},
        WholeCase{"PseudoAttributeTwice", "<?xml version=\"1.0\" version=\"1.1\"?><r/>", false},
        // The tree keeps one of the two, and a save writes one.
        WholeCase{"PseudoAttributeTwiceWithTheSameValue",
                  "<?xml version=\"1.0\" version=\"1.0\"?><r/>", false},
        WholeCase{"ReferenceInADeclaration", "<?xml version=\"1.0&amp;\"?><r/>", false},
        WholeCase{"LeadByteTakesTheClosingQuote",
                  UTF8_DECLARATION "<r><?xml version=\"1\xC3\" encoding=\"x\"?></r>", false},
        WholeCase{"Unterminated", "<r/><?xml version=\"1.0\"", false},
        // TinyXML finds its declarations after tabs and UTF-8 sequences,
        // which its count of columns steps over as one each.
        WholeCase{"DeclarationAfterTabsAndUtf8",
                  UTF8_DECLARATION "\n<r a=\"\xC3\xA9\">\t\xE6\x9D\xB1\xF0\x9F\x98\x80\t"
                                   "<?xml version=\"1.0\"?></r>",
                  true},
        WholeCase{"BrokenDeclarationAfterTabsAndUtf8",
                  UTF8_DECLARATION "\n<r a=\"\xC3\xA9\">\t\xE6\x9D\xB1\xF0\x9F\x98\x80\t"
                                   "<?xml version=1?></r>",
                  false},
        // Character references: TinyXML keeps only the low byte where it
        // does not read UTF-8, and turns some into other characters anywhere.
        WholeCase{"ReferencesInUtf8", UTF8_DECLARATION "<r a='&#xE9;'>Caf&#233; &#x1F600;</r>",
                  true},
        WholeCase{"ReferenceAboveAsciiWithoutADeclaration", "<r>Caf&#233;</r>", false},
        WholeCase{"ReferenceInAnAttributeWithoutADeclaration", "<r a=\"&#xE9;\"/>", false},
        // Where the declared encoding is ISO-8859-1, the byte TinyXML keeps
        // is the character the reference names, up to U+00FF; windows-1252
        // agrees with it from U+00A0 on.
        WholeCase{"Latin1ReferencesUpToFF",
                  "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
                  "<r a='&#160;'>&#x80;&#233;&#xFF;</r>",
                  true},
        WholeCase{"Latin1InAnyCase", "<?xml version='1.0' encoding='iso-8859-1'?><r>&#233;</r>",
                  true},
        WholeCase{"ReferenceAboveFFInLatin1",
                  "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>&#256;</r>", false},
        WholeCase{"Windows1252ReferencesFromA0ToFF",
                  "<?xml version=\"1.0\" encoding=\"windows-1252\"?><r>&#xA0;&#233;&#xFF;</r>",
                  true},
        WholeCase{"Windows1252ReferenceBelowA0",
                  "<?xml version=\"1.0\" encoding=\"windows-1252\"?><r>&#x80;</r>", false},
        WholeCase{"Windows1252ReferenceAboveFF",
                  "<?xml version=\"1.0\" encoding=\"Windows-1252\"?><r>&#x20AC;</r>", false},
        WholeCase{"ReferenceAboveAsciiInAnotherEncoding",
                  "<?xml version=\"1.0\" encoding=\"ISO-8859-2\"?><r>&#233;</r>", false},
        WholeCase{"Latin1ReferenceBeforeTheDeclaration",
                  "<r>&#233;</r><?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", false},
        WholeCase{"AsciiReferenceInLatin1",
                  "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>&#65;&#x7F;</r>", true},
        WholeCase{"ReferenceBeforeTheDeclaration", "<r>&#233;</r><?xml version=\"1.0\"?>", false},
        WholeCase{"BeyondUnicode", UTF8_DECLARATION "<r>&#x110000;</r>", false},
        WholeCase{"WrapsToALetter", UTF8_DECLARATION "<r>&#x100000041;</r>", false},
        WholeCase{"Surrogate", UTF8_DECLARATION "<r>&#xD800;</r>", false},
        WholeCase{"ToZero", UTF8_DECLARATION "<r>&#0;</r>", false},
        WholeCase{"Empty", UTF8_DECLARATION "<r>&#;</r>", false},
        WholeCase{"NotDigits", UTF8_DECLARATION "<r>&#1#;</r>", false},
        WholeCase{"SwallowsAnElement", UTF8_DECLARATION "<r>&#1<a/>#5;</r>", false},
        WholeCase{"BareAmpersand", UTF8_DECLARATION "<r>AT&T</r>", false},
        WholeCase{"UnknownEntityInAnAttribute", UTF8_DECLARATION "<r a=\"&nbsp;\"/>", false},
        WholeCase{"TheFiveEntities", "<r a='&quot;&apos;'>&amp;&lt;&gt;</r>", true},
        // Where TinyXML keeps a reference as it is written, it is no reason.
        WholeCase{"ReferencesInCommentsCdataAndDoctype",
                  UTF8_DECLARATION
                  "<r>\xE6\x9D\xB1 <!-- &#0; --><![CDATA[&#;]]><!DOCTYPE &#1#;></r>",
                  true},
        WholeCase{"ReferenceRightAfterAComment", "<r><!--c-->&#233;</r>", false},
        WholeCase{"ReferenceRightAfterCdata", "<r><![CDATA[c]]>&#233;</r>", false},
        WholeCase{"ReferenceAboveAsciiInACommentWithoutADeclaration",
                  "<r>\xC3\xA9\t<!-- &#233; AT&T --></r>", true},
        WholeCase{"ByteOrderMarkSelectsUtf8", "\xEF\xBB\xBF\xEF\xBB\xBF<r>&#233;</r>", true}),
    [](const auto& info) { return std::string(info.param.what); });

// A parser that stopped short of the end before any element read nothing of
// the file; one that stopped after the root kept the root.
TEST_F(LoadConfigFileTest, AFileWhoseParseStoppedBeforeAnyElementDoesNotLoad) {
  // The second member says whether the file loads. In the first case TinyXML ends the DOCTYPE at
  // the first '>', the one inside the subset, and stops at the ']' before it reaches <r/>. The
  // last case stops at a broken declaration too, but after the root, so it loads. Files of
  // comments and declarations alone load when the parser reached their end.
  const std::pair<std::string, bool> cases[] = {
      {"<!DOCTYPE r [<!ELEMENT r ANY>]><r/>", false},
      {"<?xml version=\"1.0\" encoding=UTF-8\"?>\n<quorvane_configuration/>\n", false},
      {"<!-- c --><?xml version=\"1.0\"?><?xml version='1.0' ?>", true},
      {"<?xml version=\"1.0\"?>", true},
      {"<?xml version=1.0?>\n", true},  // read to its end, though not kept whole
      {"<r/>trailing text", true},
      {"<r/><?xml version=\"1.0\" encoding=UTF-8\"?>", true},
  };
  for (const auto& [bytes, loads] : cases) {
    TiXmlDocument document;
    EXPECT_EQ(Load(bytes, document), loads) << bytes;
  }
}

}  // namespace
}  // namespace mavrelon

namespace mavrelon {
namespace {

// A file and the one outcome expected of it; what is the test's name here as well, under the same
// rules as in WholeCase.
struct OutcomeCase {
  const char* what;
  std::string bytes;
  LoadOutcome outcome;
};

void PrintTo(const OutcomeCase& c, std::ostream* out) { *out << c.what; }

// The file comes from the fixture's directory, the case from the parameter.
class Outcome : public LoadConfigFileTest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(Outcome, SaysWhyTheFileDidOrDidNotLoad) {
  TiXmlDocument document;
  WriteBytes(dir_ / "config.xml", GetParam().bytes);
  const std::wstring path = WidePath(dir_ / "config.xml");
  EXPECT_EQ(LoadConfigFileOutcome(document, path.c_str()), GetParam().outcome);
  // The boolean load agrees with it.
  const LoadOutcome outcome = GetParam().outcome;
  // Starts as false, the value expected of a refused file as well as of one loaded in part; only
  // kLoadedWhole must turn it to true.
  bool read_whole = false;
  // This loads the file a second time into the same document, so it also shows that the result
  // does not depend on what the first load left there. Both loaded outcomes give true; the flag
  // alone tells them apart.
  EXPECT_EQ(LoadConfigFile(document, path.c_str(), &read_whole),
            outcome == LoadOutcome::kLoadedWhole || outcome == LoadOutcome::kLoadedPartly);
  EXPECT_EQ(read_whole, outcome == LoadOutcome::kLoadedWhole);
}

// Blank goes before short: an empty file, a single blank and a mark alone are kBlank, though each
// has fewer than four bytes, while "abc" and half a mark are kTooShort. Two blanks and two zeros
// make four bytes, and since a zero is no blank the outcome is kNotWellFormed. Only the first mark
// is taken off; a second one counts as content, so blanks after it do not make the file blank.
INSTANTIATE_TEST_SUITE_P(
    Files, Outcome,
    ::testing::Values(
        OutcomeCase{"Whole", "<a/>", LoadOutcome::kLoadedWhole},
        OutcomeCase{"WholeWithAMark", "\xEF\xBB\xBF<a/>", LoadOutcome::kLoadedWhole},
        OutcomeCase{"TextAfterTheRoot", "<r/>trailing text", LoadOutcome::kLoadedPartly},
        OutcomeCase{"CutByAZeroByte", std::string("<r/>\0<s/>", 9), LoadOutcome::kLoadedPartly},
        OutcomeCase{"ReferenceNotKept", UTF8_DECLARATION "<r>&#0;</r>", LoadOutcome::kLoadedPartly},
        OutcomeCase{"Empty", "", LoadOutcome::kBlank},
        OutcomeCase{"OneBlank", " ", LoadOutcome::kBlank},
        OutcomeCase{"AMarkAlone", "\xEF\xBB\xBF", LoadOutcome::kBlank},
        OutcomeCase{"EveryBlank", "\xEF\xBB\xBF \t\r\n\v\f", LoadOutcome::kBlank},
        OutcomeCase{"BlankLines", "\n\n\n\n\n", LoadOutcome::kBlank},
        OutcomeCase{"HalfAMark", "\xEF\xBB", LoadOutcome::kTooShort},
        OutcomeCase{"ThreeLetters", "abc", LoadOutcome::kTooShort},
        OutcomeCase{"ZeroBytesAreNoBlank", std::string("  \0\0", 4), LoadOutcome::kNotWellFormed},
        OutcomeCase{"AMarkAfterTheMark", "\xEF\xBB\xBF\xEF\xBB\xBF  ", LoadOutcome::kNotWellFormed},
        OutcomeCase{"Unclosed", "<a><b></a>", LoadOutcome::kNotWellFormed},
        OutcomeCase{"TooDeep", Nested(kMaxNestingDepth + 1), LoadOutcome::kPastMarkupLimits},
        OutcomeCase{"StoppedAtTheInternalSubset", "<!DOCTYPE r [<!ELEMENT r ANY>]><r/>",
                    LoadOutcome::kStoppedBeforeAnyElement},
        OutcomeCase{"GaveUpOnTheFirstDeclaration",
                    "<?xml version=\"1.0\" encoding=UTF-8\"?>\n<quorvane_configuration/>\n",
                    LoadOutcome::kStoppedBeforeAnyElement}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(LoadConfigFileTest, OutcomesOfWhatIsNoFile) {
  TiXmlDocument document;
  EXPECT_EQ(LoadConfigFileOutcome(document, WidePath(dir_ / "missing.xml").c_str()),
            LoadOutcome::kMissing);
  // A directory exists but cannot be read as a file, so it must not be reported as missing. A null
  // path is kUnreadable too.
  EXPECT_EQ(LoadConfigFileOutcome(document, WidePath(dir_.path()).c_str()),
            LoadOutcome::kUnreadable);
  EXPECT_EQ(LoadConfigFileOutcome(document, nullptr), LoadOutcome::kUnreadable);
}

}  // namespace
}  // namespace mavrelon

namespace mavrelon {
namespace {

// What and where, counted in the text that the parser read: after the
// byte-order mark, CR LF made one line end.
TEST_F(LoadConfigFileTest, TheResultSaysWhatWasNotKeptAndWhere) {
  TiXmlDocument document;
  WriteBytes(dir_ / "config.xml",
             "\xEF\xBB\xBF<?xml version='1.0'?>\r\n<r>\r\n  <a>ok&#0;</a></r>");
  const LoadResult result = LoadConfigFileResult(document, WidePath(dir_ / "config.xml").c_str());
  EXPECT_EQ(result.outcome, LoadOutcome::kLoadedPartly);
  EXPECT_EQ(result.fact.kind, MarkupFactKind::kReferenceNotKept);
  EXPECT_EQ(result.fact.element, "a");
  EXPECT_EQ(result.line, 3);
  EXPECT_EQ(result.column, 8);
  EXPECT_EQ(result.fact.offset, 33u);
}

TEST_F(LoadConfigFileTest, TheResultSaysWhichLimitWasPassedAndWhere) {
  TiXmlDocument document;
  // The <r> around them adds a level, so the last of the kMaxNestingDepth nested elements is one
  // too deep. The missing </r> does not change the outcome, which is the limit.
  WriteBytes(dir_ / "config.xml", "<r>\n" + Nested(kMaxNestingDepth));
  const LoadResult result = LoadConfigFileResult(document, WidePath(dir_ / "config.xml").c_str());
  EXPECT_EQ(result.outcome, LoadOutcome::kPastMarkupLimits);
  EXPECT_EQ(result.fact.kind, MarkupFactKind::kTooDeep);
  EXPECT_EQ(result.fact.element, "e");
  EXPECT_EQ(result.line, 2);
  // Each <e> is three columns wide, so the n-th starts at column 1 + 3 * (n - 1): the first at 1,
  // the second at 4.
  EXPECT_EQ(result.column, 1 + 3 * (kMaxNestingDepth - 1));
}

TEST_F(LoadConfigFileTest, TheResultOfAParseThatStoppedShortIsWhereItStopped) {
  TiXmlDocument document;
  WriteBytes(dir_ / "config.xml", "<r/>\n  trailing");
  const LoadResult result = LoadConfigFileResult(document, WidePath(dir_ / "config.xml").c_str());
  EXPECT_EQ(result.outcome, LoadOutcome::kLoadedPartly);
  EXPECT_EQ(result.fact.kind, MarkupFactKind::kNone);
  // The place is the first letter of "trailing", after the two blanks, and not the end of the
  // root. No fact goes with it, because the parser stopped there instead of changing something.
  EXPECT_EQ(result.line, 2);
  EXPECT_EQ(result.column, 3);
}

// Where the tree ends and why, and the text that the parser read: a zero
// byte that cut the text, a DOCTYPE's subset before any element, a
// declaration given up on at the end (no place known).
TEST_F(LoadConfigFileTest, TheResultSaysWhereTheTreeEndsAndGivesTheTextRead) {
  struct Case {
    std::string file;
    LoadOutcome outcome;
    // Whether a zero byte cut off content: true for the 'b' behind a zero, false for zeros that
    // only fill the end of the file.
    bool cut;
    int line;  // 0: no place
    int column;
    std::string text;  // what the parser read
  };
  const Case cases[] = {
      {"\xEF\xBB\xBF<r>\r\n  </r>" + std::string("\0b", 2), LoadOutcome::kLoadedPartly, true, 2, 7,
       "<r>\n  </r>"},
      {std::string("<r/>\n", 5) + std::string("\0\0\0", 3), LoadOutcome::kLoadedWhole, false, 0, 0,
       "<r/>\n"},
      {"<!DOCTYPE r [\n<!ENTITY a \"b\">\n]>\n<r/>\n", LoadOutcome::kStoppedBeforeAnyElement, false,
       3, 1, "<!DOCTYPE r [\n<!ENTITY a \"b\">\n]>\n<r/>\n"},
      {"<?xml version=1.0", LoadOutcome::kStoppedBeforeAnyElement, false, 0, 0,
       "<?xml version=1.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    WriteBytes(dir_ / "config.xml", c.file);
    TiXmlDocument document;
    // Filled beforehand, so that a load that appends to the string or leaves it alone is noticed.
    std::string text = "left over";
    const LoadResult result =
        LoadConfigFileResult(document, WidePath(dir_ / "config.xml").c_str(), &text);
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(result.cut_at_zero, c.cut);
    EXPECT_EQ(result.fact.kind, MarkupFactKind::kNone);
    EXPECT_EQ(result.line, c.line);
    EXPECT_EQ(result.column, c.column);
    EXPECT_EQ(text, c.text);
  }
  std::string text = "left over";
  TiXmlDocument document;
  EXPECT_EQ(LoadConfigFileResult(document, WidePath(dir_ / "none.xml").c_str(), &text).outcome,
            LoadOutcome::kMissing);
  // A file that is missing gives no text, and the old content must not pass for it.
  EXPECT_EQ(text, "");
}

}  // namespace
}  // namespace mavrelon

namespace mavrelon {
namespace {

// An XSLT's no-break space under a declared ISO-8859-1: TinyXML keeps the
// byte A0, which the printed file says under the declaration it keeps, so
// the file is whole and its printed form means what it meant.
TEST_F(LoadConfigFileTest, ALatin1ReferenceIsPrintedAsTheByteThatMeansIt) {
  TiXmlDocument document;
  bool read_whole = false;
  WriteBytes(dir_ / "config.xml",
             "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
             "<xsl:stylesheet version=\"1.0\">"
             "<xsl:decimal-format grouping-separator=\"&#160;\"/></xsl:stylesheet>\n");
  ASSERT_TRUE(LoadConfigFile(document, WidePath(dir_ / "config.xml").c_str(), &read_whole));
  EXPECT_TRUE(read_whole);
  // Binary mode, so that the C library does not translate line ends and the file holds just the
  // bytes that were printed.
  std::FILE* out = std::fopen((dir_ / "printed.xml").string().c_str(), "wb");
  ASSERT_NE(out, nullptr);
  PrintConfigDocument(document, out);
  // Closed before the file is read back, since buffered output may reach it only now, and checked
  // because a failed write may show only here.
  ASSERT_EQ(std::fclose(out), 0);
  const std::string printed = testing_support::ReadBytes(dir_ / "printed.xml");
  EXPECT_NE(printed.find("encoding=\"ISO-8859-1\""), std::string::npos);
  // 160 is A0 in hexadecimal. The value must be that single byte, neither the reference as it was
  // written nor the two bytes C2 A0 of UTF-8, which would be two characters under the declared
  // encoding.
  EXPECT_NE(printed.find("grouping-separator=\"\xA0\""), std::string::npos) << printed;
}

}  // namespace
}  // namespace mavrelon
