#include "text/find.h"

#include <gtest/gtest.h>

namespace mavrelon {
namespace {

TEST(FindNoCase, NullAndEmptyArguments) {
  const wchar_t* text = L"abc";
  const wchar_t* empty = L"";
  EXPECT_EQ(FindNoCase(nullptr, L"a"), nullptr);
  EXPECT_EQ(FindNoCase(nullptr, nullptr), nullptr);
  EXPECT_EQ(FindNoCase(text, nullptr), text);
  EXPECT_EQ(FindNoCase(text, L""), text);
  EXPECT_EQ(FindNoCase(empty, L""), empty);
  EXPECT_EQ(FindNoCase(empty, L"a"), nullptr);
}

TEST(FindNoCase, GivesThePositionInTheCallersText) {
  const wchar_t* text = L"\\quorvane_configuration\\wan_optimization\\enabled";
  EXPECT_EQ(FindNoCase(text, L"\\WAN_Optimization"), text + 23);
  EXPECT_EQ(FindNoCase(L"x", L"xy"), nullptr);
  const wchar_t* twice = L"aXbxc";
  EXPECT_EQ(FindNoCase(twice, L"x"), twice + 1);  // the first of two
  const wchar_t* overlap = L"aab";
  EXPECT_EQ(FindNoCase(overlap, L"ab"), overlap + 1);
  EXPECT_EQ(FindNoCase(L"abc", L"abd"), nullptr);
}

TEST(EqualsNoCase, WholeStringsOnly) {
  EXPECT_TRUE(EqualsNoCase(L"WAN_optimization", L"wan_OPTIMIZATION"));
  EXPECT_FALSE(EqualsNoCase(L"wan_optimization_old", L"wan_optimization"));
  EXPECT_FALSE(EqualsNoCase(L"wan", L"wan_optimization"));
  EXPECT_TRUE(EqualsNoCase(L"", L""));
  EXPECT_FALSE(EqualsNoCase(nullptr, L""));
}

TEST(PathContains, MatchesAtAnyDepthAndAsAPrefixOfAName) {
  const wchar_t* pattern = L"\\%s";
  EXPECT_NE(PathContains(L"\\root\\wan_optimization\\enabled", pattern, L"wan_optimization"), nullptr);
  EXPECT_NE(PathContains(L"\\a\\b\\c\\wan_optimization", pattern, L"wan_optimization"), nullptr);
  EXPECT_NE(PathContains(L"\\root\\wan_optimization_old", pattern, L"wan_optimization"), nullptr);
  EXPECT_EQ(PathContains(L"\\root\\old_wan_optimization", pattern, L"wan_optimization"), nullptr);
  EXPECT_NE(PathContains(L"\\QUORVANE_CONFIGURATION\\Partial_Configuration", L"\\%s\\%s",
                         L"quorvane_configuration", L"partial_configuration"),
            nullptr);
}

}  // namespace
}  // namespace mavrelon
