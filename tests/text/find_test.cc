/*
 * Checks case-insensitive matching of wide text: anywhere in a text, over whole strings, as a
 * fragment of a path, and piece by piece. FindNoCase gives a pointer into the caller's own text or
 * null, and PathContains first builds what it looks for from a printf-like pattern. GrowingSearch
 * answers the same question for a text that arrives in pieces, with Advance carrying a state from
 * one piece to the next and Found reading it. The last test takes FindNoCase as the reference for
 * it, so the two have to change together.
 */
#include "text/find.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace mavrelon {
namespace {

TEST(FindNoCase, NullAndEmptyArguments) {
  const wchar_t* text = L"abc";
  const wchar_t* empty = L"";
  EXPECT_EQ(FindNoCase(nullptr, L"a"), nullptr);
  EXPECT_EQ(FindNoCase(nullptr, nullptr), nullptr);
  // A null pattern counts as an empty one and is found at the start, but a null text gives null
  // even then.
  EXPECT_EQ(FindNoCase(text, nullptr), text);
  EXPECT_EQ(FindNoCase(text, L""), text);
  EXPECT_EQ(FindNoCase(empty, L""), empty);
  EXPECT_EQ(FindNoCase(empty, L"a"), nullptr);
}

TEST(FindNoCase, GivesThePositionInTheCallersText) {
  const wchar_t* text = L"\\quorvane_configuration\\wan_optimization\\enabled";
  // The first component takes 1 + 22 units, so the second separator stands at index 23.
  EXPECT_EQ(FindNoCase(text, L"\\WAN_Optimization"), text + 23);
  EXPECT_EQ(FindNoCase(L"x", L"xy"), nullptr);
  const wchar_t* twice = L"aXbxc";
  EXPECT_EQ(FindNoCase(twice, L"x"), twice + 1);  // the first of two
  const wchar_t* overlap = L"aab";
  // The match begins inside a failed attempt: "aa" breaks off at the second letter, and the search
  // must try again from that letter.
  EXPECT_EQ(FindNoCase(overlap, L"ab"), overlap + 1);
  EXPECT_EQ(FindNoCase(L"abc", L"abd"), nullptr);
}

TEST(EqualsNoCase, WholeStringsOnly) {
  EXPECT_TRUE(EqualsNoCase(L"WAN_optimization", L"wan_OPTIMIZATION"));
  EXPECT_FALSE(EqualsNoCase(L"wan_optimization_old", L"wan_optimization"));
  EXPECT_FALSE(EqualsNoCase(L"wan", L"wan_optimization"));
  EXPECT_TRUE(EqualsNoCase(L"", L""));
  // Null is not equal to the empty string, though FindNoCase takes a null pattern for one.
  EXPECT_FALSE(EqualsNoCase(nullptr, L""));
}

TEST(PathContains, MatchesAtAnyDepthAndAsAPrefixOfAName) {
  // The separator ties the match to the beginning of a name but not to its end, so
  // "wan_optimization_old" matches and "old_wan_optimization" does not.
  const wchar_t* pattern = L"\\%s";
  EXPECT_NE(PathContains(L"\\root\\wan_optimization\\enabled", pattern, L"wan_optimization"),
            nullptr);
  EXPECT_NE(PathContains(L"\\a\\b\\c\\wan_optimization", pattern, L"wan_optimization"), nullptr);
  EXPECT_NE(PathContains(L"\\root\\wan_optimization_old", pattern, L"wan_optimization"), nullptr);
  EXPECT_EQ(PathContains(L"\\root\\old_wan_optimization", pattern, L"wan_optimization"), nullptr);
  EXPECT_NE(PathContains(L"\\QUORVANE_CONFIGURATION\\Partial_Configuration", L"\\%s\\%s",
                         L"quorvane_configuration", L"partial_configuration"),
            nullptr);
}

// The walk's use: a text that grows by pieces and is cut back, with the state
// of each length kept. Every state must answer as FindNoCase of the text up
// to that length.
TEST(GrowingSearch, AnswersAsFindNoCaseAtEveryLengthOfAGrowingText) {
  // "aab" and "abab" repeat their own beginnings. In "abaabab" the fourth letter breaks "aba" off
  // but is itself a first "a", so the state must fall back to one matched letter and not to none.
  const wchar_t* const patterns[] = {
      L"\\wan_optimization", L"\\Quorvane_Configuration\\wan", L"aab", L"abab", L"x", L""};
  const wchar_t* const texts[] = {L"\\QUORVANE_CONFIGURATION\\WAN_optimization_old\\enabled",
                                  L"\\quorvane_configuration\\quorvane_configuration\\wan",
                                  L"aaab\\abaabab\\xyz", L"\\a\\wan_optimizatio\\n", L""};
  for (const wchar_t* pattern : patterns) {
    const GrowingSearch search(pattern);
    for (const wchar_t* text : texts) {
      const std::wstring whole(text);
      // Pieces of one to four units put the cuts at different places within a match.
      for (std::size_t piece = 1; piece <= 4; ++piece) {
        GrowingSearch::State state = GrowingSearch::kEmptyText;
        for (std::size_t length = 0; length < whole.size();) {
          const std::size_t count = std::min(piece, whole.size() - length);
          state = search.Advance(state, whole.data() + length, count);
          length += count;
          const std::wstring prefix = whole.substr(0, length);
          EXPECT_EQ(search.Found(state), FindNoCase(prefix.c_str(), pattern) != nullptr)
              << "pattern " << testing::PrintToString(std::wstring(pattern)) << ", text "
              << testing::PrintToString(prefix);
        }
      }
      // The whole text in one call. For the empty text this is the only check, since the loop
      // above does not run for it.
      EXPECT_EQ(search.Found(search.Advance(GrowingSearch::kEmptyText, text, whole.size())),
                FindNoCase(text, pattern) != nullptr);
    }
  }
}

}  // namespace
}  // namespace mavrelon
