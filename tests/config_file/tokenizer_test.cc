/*
 * Holds the markup scan to TinyXML's own reading. Most texts go both to TiXmlDocument::Parse and
 * to ScanMarkup or ReadMarkup, and the two results are compared with a stated number or with one
 * another. The later tests pin where a scan stops once a limit is passed, and which offset and
 * element ReadMarkup reports. The tests that change the locale do all their reading under it and
 * put "C" back before they assert, because the locale belongs to the whole process and would
 * otherwise leak into later tests.
 */
#include "config_file/tokenizer.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tree_extent.h"

namespace mavrelon {
namespace {

// The length goes along with the pointer, so a text with a zero byte inside reaches the scan
// whole. No limits are passed, so the scan runs with its defaults.
MarkupExtent Scan(const std::string& text) { return ScanMarkup(text.data(), text.size()); }

// What TinyXML builds from the text, parsed as the loader parses it (zeros
// after the text: a final UTF-8 lead byte steps past the terminator).
MarkupExtent Built(const std::string& text) {
  TiXmlDocument document;
  const std::string padded = text + std::string(4, '\0');
  document.Parse(padded.c_str(), nullptr, TIXML_ENCODING_UNKNOWN);
  return fuzz::TreeExtent(document);
}

std::string Repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// The attribute test below reuses this type and keeps its expected attribute count in depth.
struct Row {
  const char* what;
  std::string text;
  int depth;  // what TinyXML builds, and what the scan must count
};

// Each row pins TinyXML's own reading (the tree it builds) and the scan's
// agreement with it. The rows marked * are where a scan that reads markup
// the plain way counts fewer levels than the parser builds.
TEST(ScanMarkup, CountsTheLevelsTinyXmlBuilds) {
  // Adds three levels when it is read as markup and none when it is hidden inside something else.
  // After an open <r> a row therefore expects 4 if these tags count and 1 if they do not.
  const std::string d3 = "<d><d><d>";
  // In UTF-8 the byte E0 announces three bytes and takes the "<" and "/" of the first end tag with
  // it. The second </d> then closes the d, and the last two tags open levels 2 and 3 under r. Read
  // one byte per character, the first </d> closes the d, the second does not match r and parsing
  // stops, so the depth stays 2.
  const std::string swallowed_end = "<r><d>\xE0</d></d><d><d>";  // E0 < / in UTF-8
  // The comment row shows the arithmetic: "<!-->" does not close itself, so both end tags up to
  // the next "-->" are swallowed. Each repeat leaves two d elements open, which gives 1 + 2 * 2 =
  // 5. In the reference row "&#" runs to the ';' and hides two end tags, so r and three nested d
  // give 4.
  const Row rows[] = {
      {"siblings and empty tags", "<a><b/><c><e/></c></a><a/>", 3},
      {"markup inside a comment", "<r><!--" + d3 + "--></r>", 1},
      {"* a comment's end is looked for after its opener",
       "<r>" + Repeat("<d><d><!--></d></d>-->", 2) + Repeat("</d>", 4) + "</r>", 5},
      {"markup inside CDATA", "<r><![CDATA[" + d3 + "]]></r>", 1},
      {"a lower-case cdata is an unknown node up to '>'", "<r><![cdata[<d>]]>" + d3, 4},
      {"markup inside quoted values", "<r a=\"" + d3 + "\" b = '" + d3 + "'></r>", 1},
      {"an unquoted value ends at '/' or '>'", "<r a=x/><s b=y>" + d3, 4},
      {"an unknown node ends at the first '>'", "<r><?pi a>" + d3 + "?></r>", 4},
      {"so does <!DOCTYPE", "<!DOCTYPE r [ <!ENTITY x '>" + d3 + "'> ]>", 3},
      {"a top-level end tag is an unknown node", "</x><r>" + d3, 4},
      {"quotes in text are text", "<r>\"" + d3 + "\"</r>", 4},
      {"* a character reference runs to its ';', over markup",
       "<r><d>&#</d></d>#;<d><d></d></d></d></r>", 4},
      {"* also in a hexadecimal one", "<r><d>&#x</d></d>x1;<d><d></d></d></d></r>", 4},
      {"a bad reference stops the parser", "<r>&#1a;" + d3, 1},
      {"* and in a declaration's value", "<r><?xml version=\"&#\"></r></r>#;\"?><d><d></d></d></r>",
       3},
      {"quotes count in a declaration only for its three names", "<?xml foo=\"a>" + d3 + "\"?>", 3},
      {"* in UTF-8 a lead byte steps over a quote",
       "<?xml version='1.0'?><r a=\"\xE0\" b='\">" + d3 + "'/>", 4},
      {"not without a declaration", "<r a=\"\xE0\" b='\">" + d3 + "'/>", 1},
      {"* UTF-8 without a name: a lead byte steps over an end tag",
       "<?xml version='1.0'?>" + swallowed_end, 3},
      {"* UTF-8 named with references", "<?xml encoding=\"&#85;T&#70;-8\"?>" + swallowed_end, 3},
      {"* a stray '&' is dropped from the name", "<?xml encoding='&utf8'?>" + swallowed_end, 3},
      {"* an unquoted name", "<?XML ENCODING=UTF-8?>" + swallowed_end, 3},
      {"* a zero byte ends the name: as if none", "<?xml encoding='&#0;x'?>" + swallowed_end, 3},
      {"* the last encoding given counts",
       "<?xml encoding='latin1' encoding='utf-8'?>" + swallowed_end, 3},
      {"* a byte-order mark chooses UTF-8 first",
       "\xEF\xBB\xBF<?xml encoding='latin1'?>" + swallowed_end, 3},
      {"another name: one byte per character", "<?xml encoding='latin1'?>" + swallowed_end, 2},
      {"a name that only begins like UTF-8", "<?xml encoding='UTF'?>" + swallowed_end, 2},
      {"the first top-level declaration decides",
       "<?xml encoding='latin1'?><?xml encoding='UTF-8'?>" + swallowed_end, 2},
      {"* even after other nodes", "<!-- c --><?xml version='1'?>" + swallowed_end, 3},
      {"one inside an element does not", "<r><?xml encoding='UTF-8'?></r>" + swallowed_end, 2},
      {"in UTF-8, EF BB BF is white space where a name would start",
       "<?xml?><r \xEF\xBB\xBF x='1'>" + d3, 4},
      {"in UTF-8, EF BB BF after '<' is white space before the name",
       "<?xml?><r><\xEF\xBB\xBF d>" + d3, 5},
      {"not without a declaration", "<r><\xEF\xBB\xBF d>" + d3, 2},
      {"top-level text stops the parser", "<r/>text" + d3, 1},
      {"so does a declaration it gives up on", "<?xml version=1'?>" + d3, 0},
      {"a name needs a letter", "<r><1>" + d3 + "</1></r>", 4},
      {"bytes from 127 are letters", "<r><\x7F><\xC3\xA9>" + d3, 6},
      {"a start tag broken off", "<r><d", 2},
      {"an attribute without a value stops the parser", "<r><d a>" + d3, 2},
  };
  for (const Row& row : rows) {
    // The parser is held to the number as well as the scan. A failure here means that TinyXML
    // reads the text differently from what the row says; a failure on the next line alone means
    // that the scan does.
    EXPECT_EQ(Built(row.text).depth, row.depth) << row.what;
    EXPECT_EQ(Scan(row.text).depth, row.depth) << row.what;
  }
}

// The number is the largest count on a single element, not the total: in the first row r has five
// attributes and s has one, and 5 is expected. In the third row the reference runs from b's value
// into the next tag, so a, b, d and e all land on r and give 4.
TEST(ScanMarkup, CountsTheAttributesOfEachElementAsTinyXmlReadsThem) {
  const Row rows[] = {
      {"quoted, unquoted and empty values", "<r a='1' b=\"2\" c=3 e='' d= /><s f='1'/>", 5},
      {"no white space needed between them", "<r a='1'b='2'c=3 />", 3},
      {"* a reference in a value joins two elements' attributes",
       "<r a='1' b=\"&#\"/><x c=\"#;\" d='1' e='2'/>", 4},
      {"* in UTF-8 a lead byte joins two values",
       "<?xml?><r a=\"\xE0\" b='\" c=\"1\" d=\"2\" e=\"3\"'/>", 4},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Built(row.text).attributes, row.depth) << row.what;
    EXPECT_EQ(Scan(row.text).attributes, row.depth) << row.what;
  }
}

// TinyXML walks from every node it reads up to the document: the scan adds
// up the depth of every node the tree holds, and may count more (a blank
// text, which the parser reads and drops).
TEST(ScanMarkup, AddsUpTheDepthsOfTheNodesTinyXmlBuilds) {
  // Top-level nodes have depth 1. The chain of three d around a text gives 1 + 2 + 3 + 4 = 10. In
  // the row with every kind of node, three nodes at the top and six inside r give 3 * 1 + 6 * 2 =
  // 15. The two numbers differ for the blank text alone: the tree keeps r (1), while the scan also
  // adds the text at depth 2 and reaches 3.
  const struct {
    const char* what;
    std::string text;
    std::uint64_t built;
    std::uint64_t scanned;
  } rows[] = {
      {"an element and its text", "<r>x</r>", 3, 3},
      {"a chain of levels", Repeat("<d>", 3) + "x" + Repeat("</d>", 3), 10, 10},
      {"every kind of node",
       "<?xml version='1.0'?><!-- c --><r><!--c--><![CDATA[x]]><?pi?><!x>t<e/></r>", 15, 15},
      {"top-level text stops the parser", "<r/>text<d/>", 1, 1},
      {"an end tag is no node, a top-level one is", "<r><d></d></r></r>", 4, 4},
      {"a blank text is read and dropped", "<r>&#32;</r>", 1, 3},
      {"* a comment opener hides an end tag", "<r><d><!--></d>--><e/></r>", 9, 9},
      {"* so does a reference", "<r><d>&#</d>#;<e/></d></r>", 9, 9},
      {"* a lead byte in UTF-8", "<?xml?><r><d>\xE0</d><e/></d></r>", 10, 10},
      {"a start tag broken off is kept", "<r><d", 3, 3},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(Built(row.text).depth_sum, row.built) << row.what;
    EXPECT_EQ(Scan(row.text).depth_sum, row.scanned) << row.what;
  }
}

// The parser classifies characters with the C library in the host's locale.
// In a Turkish one 'I' does not lower to 'i' (and in Latin-5, 0xDD does), so
// "VERSION" names no pseudo-attribute there and its quotes hide nothing.
TEST(ScanMarkup, ReadsLetterCaseInTheProcesssLocale) {
  const std::string d3 = "<d><d><d>";
  // In C the first text names version, so its quoted value hides the three tags and no element is
  // left; where the name is not recognised, the declaration ends at the first '>' and three levels
  // follow. In the third, a recognised latin1 gives depth 2, and an unrecognised ENCODING leaves
  // the declaration without a name, which means UTF-8 and depth 3.
  const std::string texts[] = {
      "<?xml VERSION=\"a>" + d3 + "\"?>",
      "<?xml VERS\xDDON=\"a>" + d3 + "\"?>",
      "<?xml ENCODING='latin1'?><r><d>\xE0</d></d><d><d>",
  };
  // Built and Scan have the same signature, so either can be passed in. The results keep the order
  // of the texts, which lets whole vectors be compared.
  auto depths = [&texts](MarkupExtent (*read)(const std::string&)) {
    std::vector<int> out;
    for (const std::string& text : texts) out.push_back(read(text).depth);
    return out;
  };
  // Taken before the first setlocale call below: a C program starts in the "C" locale, and this is
  // the baseline that the other locales are measured against.
  const std::vector<int> in_c = depths(Built);
  int differing = 0;  // locales where the parser reads them otherwise than in C
  for (const char* name : {"tr_TR.UTF-8", "tr_TR.ISO-8859-9", "Turkish_Turkey.1254"}) {
    // A null result means that the system does not have this locale. The current one then stays in
    // force, so there is nothing to restore.
    if (std::setlocale(LC_CTYPE, name) == nullptr) continue;
    const std::vector<int> built = depths(Built);
    const std::vector<int> scanned = depths(Scan);
    std::setlocale(LC_CTYPE, "C");
    EXPECT_EQ(scanned, built) << name;
    // A locale can be installed and still read these texts as C does. Agreement there says nothing
    // about letter case, so it does not count towards the test having shown anything.
    if (built != in_c) ++differing;
  }
  if (differing == 0) GTEST_SKIP() << "no locale here whose letter case differs from C's";
}

// The arguments after the size are the largest depth, the most attributes on an element, the
// budget for the sum of depths and the budget for attribute pairs. A value equal to its limit
// passes and one more fails, so the calls come in pairs that differ by one.
TEST(MarkupWithin, StopsJustPastEitherLimit) {
  const std::string at_depth = Repeat("<d>", 256) + Repeat("</d>", 256);
  EXPECT_TRUE(MarkupWithin(at_depth.data(), at_depth.size(), 256, 0));
  EXPECT_FALSE(MarkupWithin(at_depth.data(), at_depth.size(), 255, 0));
  // A scan that passes its limit returns what it has counted so far: with a limit of 10 it reports
  // 11, the first depth beyond it, and not the 256 of the whole text.
  EXPECT_EQ(ScanMarkup(at_depth.data(), at_depth.size(), 10, 0).depth, 11);

  std::string attributes = "<r";
  // The names run from a0 to a255 and must all differ, because TinyXML treats a repeated name as
  // an error and would not build the element whole. The z added to too_many is the 257th.
  for (int i = 0; i < 256; ++i) attributes += " a" + std::to_string(i) + "=''";
  const std::string too_many = attributes + " z=''/>";
  attributes += "/>";
  EXPECT_TRUE(MarkupWithin(attributes.data(), attributes.size(), 1, 256));
  EXPECT_FALSE(MarkupWithin(too_many.data(), too_many.size(), 1, 256));
  EXPECT_EQ(Built(too_many).attributes, 257);
  // Each attribute is compared with every earlier one: 256 * 255 / 2 pairs.
  EXPECT_EQ(ScanMarkup(attributes.data(), attributes.size()).attribute_pairs, 32640u);
  EXPECT_TRUE(MarkupWithin(attributes.data(), attributes.size(), 1, 256, UINT64_MAX, 32640));
  EXPECT_FALSE(MarkupWithin(attributes.data(), attributes.size(), 1, 256, UINT64_MAX, 32639));
  // After five attributes the pairs come to 10, which equals the budget and is still within it, so
  // the scan goes on to one more.
  EXPECT_EQ(
      ScanMarkup(attributes.data(), attributes.size(), 1, 256, UINT64_MAX, 10).attribute_pairs,
      15u);  // 0 + 1 + 2 + 3 + 4 + 5: it stops at the sixth attribute

  const std::string nodes = "<r>" + Repeat("<!>", 100) + "</r>";  // 1 + 100 * 2
  EXPECT_TRUE(MarkupWithin(nodes.data(), nodes.size(), 1, 0, 201));
  EXPECT_FALSE(MarkupWithin(nodes.data(), nodes.size(), 1, 0, 200));
  // The root counts 1 and each <!> counts 2, so the sum passes 10 at the fifth of them: 1 + 5 * 2
  // = 11.
  EXPECT_EQ(ScanMarkup(nodes.data(), nodes.size(), 1, 0, 10).depth_sum, 11);
}

TEST(ScanMarkup, ReadsNothingPastTheTextNorPastAZeroByte) {
  // Each cut short at its end; the vector holds no terminator to read.
  for (const std::string text :
       {"<r", "<r a='", "<!--", "<![CDATA[", "<?xml version=", "<", "<r>&#", "<r>&#x", "<r>&",
        "<?xml?><r>\xF0", "<?xml?><r a='\xE0", "\xEF\xBB"}) {
    // The vector holds exactly the bytes of the text, so a read past the end leaves the allocation
    // and a memory checker can see it. The depth is at most 1 because some texts open r and
    // others, such as "<!--", open nothing.
    const std::vector<char> bytes(text.begin(), text.end());
    EXPECT_LE(ScanMarkup(bytes.data(), bytes.size()).depth, 1) << text;
  }
  // The explicit length of 10 is needed: three bytes of <r>, the zero byte and six bytes of tags.
  // Without it the string would end before the zero and the two d would never reach the scan.
  const std::string zero("<r>\0<d><d>", 10);
  EXPECT_EQ(Scan(zero).depth, 1);
}

}  // namespace
}  // namespace mavrelon

namespace mavrelon {
namespace {

// The text in what also becomes part of the test's name, so it must be unique and hold only
// letters, digits and underscores. The offset counts bytes from 0, and element is "" for a place
// at the top level.
struct FactRow {
  const char* what;
  std::string text;
  MarkupFactKind kind;
  std::size_t offset;
  const char* element;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FactRow. Without it a failing row would be printed as the raw bytes of the struct.
void PrintTo(const FactRow& row, std::ostream* out) { *out << row.what; }

class NotKept : public ::testing::TestWithParam<FactRow> {};

// The first place that TinyXML does not keep as written, and the element it
// is in: what the loader reports without reading the file again.
TEST_P(NotKept, IsTheFirstPlaceAndItsElement) {
  const FactRow& row = GetParam();
  const MarkupFacts facts = ReadMarkup(row.text.data(), row.text.size());
  EXPECT_EQ(facts.not_kept.kind, row.kind);
  // No limits are passed, so reading a place that is not kept must not be mistaken for passing a
  // limit.
  EXPECT_EQ(facts.past_limit.kind, MarkupFactKind::kNone);
  // With nothing to report, offset and element are not checked; the 0 and "" in such a row are
  // only fillers.
  if (row.kind == MarkupFactKind::kNone) return;
  EXPECT_EQ(facts.not_kept.offset, row.offset);
  EXPECT_EQ(facts.not_kept.element, row.element);
}

// Offsets point at the character at fault, not at its attribute or element: in "<r><a
// x='AT&T'/></r>" the '&' is byte 11. In the Latin-1 row &#255; at byte 46 still fits in one byte
// and is passed over, and &#256; at byte 52 is the one reported. A faulty declaration is reported
// at its '<'.
INSTANTIATE_TEST_SUITE_P(
    Texts, NotKept,
    ::testing::Values(FactRow{"AmpersandInAnAttribute", "<r><a x='AT&T'/></r>",
                              MarkupFactKind::kAmpersandDropped, 11, "a"},
                      FactRow{"AmpersandInAnUnquotedValue", "<r><s/>\n<t a=&y;/></r>",
                              MarkupFactKind::kAmpersandDropped, 13, "t"},
                      FactRow{"FirstOfTwoReferences", "<r>ok &#0; &#233;</r>",
                              MarkupFactKind::kReferenceNotKept, 6, "r"},
                      FactRow{"ReferenceRightAfterAComment", "<r><!--c-->&#233;</r>",
                              MarkupFactKind::kReferenceNotKept, 11, "r"},
                      FactRow{"ReferenceInANestedElement", "<r><a><b>&#x110000;</b></a></r>",
                              MarkupFactKind::kReferenceNotKept, 9, "b"},
                      FactRow{"ReferenceAfterAClosedElement", "<r><a>x</a>&#xD800;</r>",
                              MarkupFactKind::kReferenceNotKept, 11, "r"},
                      FactRow{"AboveFFInLatin1",
                              "<?xml version='1.0' encoding='ISO-8859-1'?><r>&#255;&#256;</r>",
                              MarkupFactKind::kReferenceNotKept, 52, "r"},
                      FactRow{"PseudoAttributeTwiceWithTheSameValue",
                              "<?xml version=\"1.0\" version=\"1.0\"?><r/>",
                              MarkupFactKind::kDeclarationNotKept, 0, ""},
                      FactRow{"DeclarationInAnElement",
                              "<?xml version='1.0'?><r><?xml encoding='x' encoding='x'?></r>",
                              MarkupFactKind::kDeclarationNotKept, 24, "r"},
                      FactRow{"KeptAsWrittenWhereTinyXmlDecodesNothing",
                              "<r><!--&#233;--><![CDATA[&#0;]]><!DOCTYPE &x;><?pi &#1#;?></r>",
                              MarkupFactKind::kNone, 0, ""}),
    [](const auto& info) { return std::string(info.param.what); });

// The limits are given by position: depth, attributes, sum of depths, attribute pairs. Each row
// lowers one of them and leaves the other three at their maximum, so the kind reported can have
// one cause only.
struct LimitRow {
  const char* what;
  std::string text;
  MarkupLimits limits;
  MarkupFactKind kind;
  std::size_t offset;
  const char* element;
};

void PrintTo(const LimitRow& row, std::ostream* out) { *out << row.what; }

class PastLimit : public ::testing::TestWithParam<LimitRow> {};

TEST_P(PastLimit, IsTheLimitAndWhereTheScanStopped) {
  const LimitRow& row = GetParam();
  const MarkupFacts facts = ReadMarkup(row.text.data(), row.text.size(), row.limits);
  EXPECT_EQ(facts.past_limit.kind, row.kind);
  EXPECT_EQ(facts.past_limit.offset, row.offset);
  EXPECT_EQ(facts.past_limit.element, row.element);
}

// A level too deep names the element that is too deep, c at byte 7. A sum past its budget names
// the element around the node instead: a counts 1 and b counts 2, which makes 3 against a budget
// of 2, and the report is byte 3 in a. For attributes the offset is the first letter of the second
// name, byte 9, where one comparison already exceeds a pair budget of 0.
INSTANTIATE_TEST_SUITE_P(Texts, PastLimit,
                         ::testing::Values(LimitRow{"Depth",
                                                    "<a><b>\n<c/></b></a>",
                                                    {2, INT_MAX, UINT64_MAX, UINT64_MAX},
                                                    MarkupFactKind::kTooDeep,
                                                    7,
                                                    "c"},
                                           LimitRow{"Attributes",
                                                    "<a x='1' y='2'/>",
                                                    {INT_MAX, 1, UINT64_MAX, UINT64_MAX},
                                                    MarkupFactKind::kTooManyAttributes,
                                                    9,
                                                    "a"},
                                           LimitRow{"AttributePairs",
                                                    "<a x='1' y='2'/>",
                                                    {INT_MAX, INT_MAX, UINT64_MAX, 0},
                                                    MarkupFactKind::kAttributePairsPastBudget,
                                                    9,
                                                    "a"},
                                           LimitRow{"DepthSum",
                                                    "<a><b/></a>",
                                                    {INT_MAX, INT_MAX, 2, UINT64_MAX},
                                                    MarkupFactKind::kDepthsPastBudget,
                                                    3,
                                                    "a"}),
                         [](const auto& info) { return std::string(info.param.what); });

// Where TinyXML's parser gives null without an error at a declaration at the
// top level, as it does at the end of the text.
TEST(ReadMarkup, TellsWhereTinyXmlGivesUpOnADeclaration) {
  const std::pair<std::string, bool> cases[] = {
      {"<?xml version='1.0'", true},     {"<?xml version=1\"0?><r/>", true},
      {"<?xml version='1.0'?>", false},  {"<?xml version='1.0'?><r/>", false},
      {"<r><?xml version='1.0'", false},  // in an element: the parse fails
  };
  for (const auto& [text, gave_up] : cases) {
    EXPECT_EQ(ReadMarkup(text.data(), text.size()).gave_up_on_declaration, gave_up) << text;
    TiXmlDocument document;
    const std::string padded = text + std::string(4, '\0');
    const char* stop = document.Parse(padded.c_str(), nullptr, TIXML_ENCODING_UNKNOWN);
    // The parser is asked only about the texts it gives up on. The reverse cannot be asserted,
    // since null without an error is also its answer at the end of a text, and that is why the
    // scan has a flag of its own.
    if (gave_up) {
      EXPECT_TRUE(stop == nullptr && !document.Error()) << text;
    }
  }
}

// TinyXML tells the three pseudo-attributes by the letter case of the
// process's locale: a declaration is kept as written exactly where the tree
// holds its version.
TEST(ReadMarkup, JudgesDeclarationsInTheProcesssLocale) {
  const std::string text = "<?xml versIon='1.0'?><r/>";
  int differing = 0;
  // "C" comes first and is present on every system, so at least one comparison is made even where
  // no Turkish locale is installed.
  for (const char* name : {"C", "tr_TR.UTF-8", "tr_TR.ISO-8859-9", "Turkish_Turkey.1254"}) {
    if (std::setlocale(LC_CTYPE, name) == nullptr) continue;
    const bool kept = ReadMarkup(text.data(), text.size()).not_kept.kind == MarkupFactKind::kNone;
    TiXmlDocument document;
    document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UNKNOWN);
    const TiXmlDeclaration* declaration = document.FirstChild()->ToDeclaration();
    // Both readings are finished by now, and the declaration holds its version as a stored string,
    // so the locale can go back. It has to happen before ASSERT_NE, which leaves the test when it
    // fails.
    std::setlocale(LC_CTYPE, "C");
    ASSERT_NE(declaration, nullptr);
    const bool version_kept = std::string(declaration->Version()) == "1.0";
    EXPECT_EQ(kept, version_kept) << name;
    if (!version_kept) ++differing;
  }
  if (differing == 0) GTEST_SKIP() << "no locale here whose letter case differs from C's";
}

}  // namespace
}  // namespace mavrelon
