#include "config_file/overwrite_rule.h"

#include <utility>

#include <gtest/gtest.h>
#include <tinyxml.h>

#include "config_file/load.h"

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
  EXPECT_EQ(OverwriteRule(LoadOutcome::kBlank, document), Overwrite::kWithTheSectionAlone);
}

}  // namespace
}  // namespace mavrelon
