/*
 * Checks what OverwriteRule permits a save to put over a file, given the outcome of the load and
 * the loaded tree. A table covers each listed outcome with a harmless tree; two further tests use
 * trees whose printed form would not load again, which must be refused even after a complete load.
 */
#include "config_file/overwrite_rule.h"

#include <string>
#include <utility>

#include <gtest/gtest.h>
#include <tinyxml.h>

#include "config_file/load.h"
#include "config_file/tokenizer.h"

namespace mavrelon {
namespace {

TEST(OverwriteRule, WhatEachOutcomeMayBeWrittenOverWith) {
  const std::pair<LoadOutcome, Overwrite> cases[] = {
      {LoadOutcome::kLoadedWhole, Overwrite::kWithTheTree},
      {LoadOutcome::kMissing, Overwrite::kWithTheSectionAlone},
      {LoadOutcome::kBlank, Overwrite::kWithTheSectionAlone},
      {LoadOutcome::kLoadedPartly, Overwrite::kRefused},
      {LoadOutcome::kUnreadable, Overwrite::kRefused},
      {LoadOutcome::kTooShort, Overwrite::kRefused},
      {LoadOutcome::kPastMarkupLimits, Overwrite::kRefused},
      {LoadOutcome::kNotWellFormed, Overwrite::kRefused},
      {LoadOutcome::kStoppedBeforeAnyElement, Overwrite::kRefused},
  };
  // The tree is a lone <r/>, which prints and reads back without trouble, so the outcome alone
  // decides each row.
  TiXmlDocument document;
  document.LinkEndChild(new TiXmlElement("r"));
  for (const auto& [outcome, overwrite] : cases)
    EXPECT_EQ(OverwriteRule(outcome, document), overwrite) << static_cast<int>(outcome);
}

TEST(OverwriteRule, AWholeTreeThatWouldNotReadBackIsRefused) {
  TiXmlDocument document;
  // The printer writes a declaration's fields between double quotes as they are.
  document.LinkEndChild(new TiXmlDeclaration("1.0", "a\"b", ""));
  document.LinkEndChild(new TiXmlElement("r"));
  EXPECT_EQ(OverwriteRule(LoadOutcome::kLoadedWhole, document), Overwrite::kRefused);
  // For a blank file the tree is not what gets written, so the same unprintable declaration does
  // no harm.
  EXPECT_EQ(OverwriteRule(LoadOutcome::kBlank, document), Overwrite::kWithTheSectionAlone);
}

// Three elements of 256 attributes are within the attribute-pair budget only
// by blanks that the printer leaves out: the printed file would not load.
TEST(OverwriteRule, AWholeTreeThatWouldPrintPastTheLoadersLimitsIsRefused) {
  for (const int elements : {2, 3}) {
    SCOPED_TRACE(elements);
    std::string text = "<r>";
    for (int e = 0; e < elements; ++e) {
      text += "<e";
      for (int a = 0; a < 256; ++a) text += " a" + std::to_string(a) + "=\"x\"";
      text += "/>";
    }
    text += std::string(2000, ' ') + "</r>";
    // Both texts are within the limits as they stand, so a refusal can only come from the printed
    // form. Without the 2000 blanks, 512 pairs still fit the smaller budget and 768 do not.
    ASSERT_EQ(ReadMarkup(text.data(), text.size(), LoadLimits(text.size())).past_limit.kind,
              MarkupFactKind::kNone);
    TiXmlDocument document;
    document.Parse(text.c_str());
    ASSERT_FALSE(document.Error());
    EXPECT_EQ(OverwriteRule(LoadOutcome::kLoadedWhole, document),
              elements == 2 ? Overwrite::kWithTheTree : Overwrite::kRefused);
  }
}

}  // namespace
}  // namespace mavrelon
