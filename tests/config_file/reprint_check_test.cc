#include "config_file/reprint_check.h"

#include <cstdio>
#include <string>

#include <gtest/gtest.h>
#include <tinyxml.h>

#include "config_file/print.h"
#include "files.h"

namespace mavrelon {
namespace {

std::string Printed(const TiXmlDocument& document) {
  return testing_support::WrittenBytes(
      [&](std::FILE* stream) { PrintConfigDocument(document, stream); });
}

struct ReprintCase {
  const char* name;
  const char* xml;
  bool reads_back;
};

class ReprintCheck : public ::testing::TestWithParam<ReprintCase> {};

// Each verdict is held against what TinyXML really does with the printed
// form: a document that reads back prints the same again from its reload; one
// that does not, does not reload, or prints otherwise.
TEST_P(ReprintCheck, TellsWhetherThePrintedFormLoadsBackTheSame) {
  TiXmlDocument document;
  document.Parse(GetParam().xml, nullptr, TIXML_ENCODING_UNKNOWN);
  ASSERT_FALSE(document.Error()) << document.ErrorDesc();
  EXPECT_EQ(ReadsBackAsPrinted(document), GetParam().reads_back);

  const std::string printed = Printed(document);
  TiXmlDocument reloaded;
  reloaded.Parse(printed.c_str(), nullptr, TIXML_ENCODING_UNKNOWN);
  const bool same = !reloaded.Error() && Printed(reloaded) == printed;
  EXPECT_EQ(same, GetParam().reads_back) << printed;
}

// TinyXML reads as UTF-8 only after a declaration that names UTF-8, or none.
#define UTF8_DECLARATION "<?xml version=\"1.0\"?>"

INSTANTIATE_TEST_SUITE_P(
    Documents, ReprintCheck,
    ::testing::Values(
        ReprintCase{"WellFormedUtf8",
                    UTF8_DECLARATION
                    "<r a=\"Z\xC3\xBCrich\">\xE6\x9D\xB1\xE4\xBA\xAC &amp; more</r>",
                    true},
        // A lead byte at the end of an unquoted value: quoted, it takes the
        // closing quote along, and the file no longer loads.
        ReprintCase{"LeadByteEndsAnAttribute", UTF8_DECLARATION "<r a=x\xDD></r>", false},
        // A lead byte that took a '&' along: printed again as "&amp;", the
        // reload takes that '&' and keeps "amp;" as text.
        ReprintCase{"LeadByteBeforeAReference", UTF8_DECLARATION "<r a=\"\xC3&amp;\"/>", false},
        ReprintCase{"LeadByteInText", UTF8_DECLARATION "<r><e/>\xC3&amp;</r>", false},
        // An apostrophe is printed as "&apos;" too: the lead byte takes its
        // '&' along, and the text comes back as "\xC3&apos;".
        ReprintCase{"LeadByteBeforeAnApostrophe", UTF8_DECLARATION "<note>\xC3'</note>", false},
        ReprintCase{"LeadByteBeforeAQuote", UTF8_DECLARATION "<r a='\xC3\"'/>", false},
        ReprintCase{"LeadByteBeforeAnAngle", UTF8_DECLARATION "<r>\xE2x&gt;</r>", false},
        // "UTF8" names UTF-8 as "UTF-8" does, in any case.
        ReprintCase{"LeadByteAfterADeclaredUtf8WithoutAHyphen",
                    "<?xml version=\"1.0\" encoding=\"UTF8\"?><note>\xC3'</note>", false},
        ReprintCase{"LeadByteAfterADeclaredUtf8InLowerCase",
                    "<?xml version=\"1.0\" encoding=\"utf-8\"?><note>\xC3'</note>", false},
        // 0xC0, 0xC1 and 0xF5 on are read as one byte each: nothing is taken along.
        ReprintCase{"OverlongLeadBytes", UTF8_DECLARATION "<note>\xC0'\xC1&amp;\xF5'</note>", true},
        ReprintCase{"LowestTwoByteLead", UTF8_DECLARATION "<note>\xC2'</note>", false},
        ReprintCase{"LeadBytesInALegacyDocument",
                    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r a=x\xDD>\xC3&amp;</r>",
                    true},
        // Before the first declaration TinyXML reads byte by byte, both times.
        ReprintCase{"LeadByteBeforeTheDeclaration", "<a b=x\xDD/><?xml version=\"1.0\"?>", true},
        ReprintCase{"LeadBytesInCdataAndComments",
                    UTF8_DECLARATION "<r><!--\xDD--><![CDATA[x\xDD]]></r>", true},
        ReprintCase{"ReferenceInADeclaration", "<?xml version=\"1.0\" encoding=\"x&amp;y\"?><r/>",
                    false},
        ReprintCase{"QuoteInADeclaration", "<?xml version='1\"0'?><r/>", false},
        ReprintCase{"TextThatBeginsWithAByteOrderMark", UTF8_DECLARATION "<r><e/>&#xFEFF;x</r>",
                    false},
        ReprintCase{"LeadBytesWithoutADeclaration", "<r a=x\xDD>\xC3&amp;</r>", true}),
    [](const auto& info) { return std::string(info.param.name); });

// TinyXML drops blanks at the ends of a text and joins runs of them when it
// reads its own layout, for the host's saves as for ours: no reason to refuse.
TEST(ReprintCheck, BlanksAtTheEndsOfATextAreNoReasonToRefuse) {
  TiXmlDocument document;
  document.Parse(UTF8_DECLARATION "<r>&#32;x&#32;&#32;y&#32;</r>", nullptr, TIXML_ENCODING_UNKNOWN);
  ASSERT_FALSE(document.Error());
  EXPECT_TRUE(ReadsBackAsPrinted(document));
}

}  // namespace
}  // namespace mavrelon
