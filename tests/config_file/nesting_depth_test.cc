#include "config_file/nesting_depth.h"

#include <gtest/gtest.h>

#include <string>

namespace mavrelon {
namespace {

bool Within(const std::string& text, int limit) {
  return NestingWithin(text.data(), text.size(), limit);
}

std::string Repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(NestingWithin, CountsOpenElementsOnly) {
  EXPECT_TRUE(Within("<a><b><c/></b></a>", 2));  // an empty tag opens nothing
  EXPECT_FALSE(Within("<a><b><c></c></b></a>", 2));
  EXPECT_TRUE(Within("<a></a><b></b><c></c>", 1));  // siblings do not add up
  EXPECT_TRUE(Within("<a x='1' y=\"2\"/><b/>", 0));
  EXPECT_TRUE(Within("", 0));
}

// Markup that is not an element start: none of it may count.
TEST(NestingWithin, IgnoresMarkupInsideOtherConstructs) {
  const std::string deep = Repeat("<x>", 10);
  const std::string cases[] = {
      "<r><!--" + deep + "--></r>",   "<r><![CDATA[" + deep + "]]></r>",
      "<?xml version='1.0'?><r></r>", "<!DOCTYPE r><r></r>",
      "<r a=\"" + deep + "\"></r>",   "<r a='" + deep + "'></r>",
      "<r a = \"" + deep + "\"></r>",
  };
  for (const std::string& text : cases) EXPECT_TRUE(Within(text, 1)) << text;
}

// Where TinyXML would open an element the scan must count it, even where a
// looser reading would see a comment, a quoted value or a processing
// instruction: the scan may never count fewer levels than the parser builds.
TEST(NestingWithin, FollowsTinyXmlWhereAQuoteOrDelimiterIsNotWhatItSeems) {
  const std::string deep = Repeat("<x>", 10);
  const std::string cases[] = {
      "<r><?pi a>" + deep + "?></r>",         // unknown node ends at the first '>'
      "<r><!DOCTYPE [ </r> " + deep + " ]>",  // so does <!...
      "<?xml foo=\"a>" + deep + "\"?>",       // quotes count only for known keys
      "<r>\"" + deep + "\"</r>",              // quotes in text are text
  };
  for (const std::string& text : cases) EXPECT_FALSE(Within(text, 5)) << text;
}

TEST(NestingWithin, StopsAtTheEndOfUnterminatedConstructs) {
  for (const std::string text : {"<r", "<r a='", "<!--", "<![CDATA[", "<?xml version=", "<"})
    EXPECT_TRUE(Within(text, 0)) << text;
}

}  // namespace
}  // namespace mavrelon
