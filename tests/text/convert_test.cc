/*
 * Pins the conversions between wide text and UTF-8: null and empty input give an empty string and
 * not null, longer characters survive the round trip, and an ill-formed byte turns into U+FFFD.
 */
#include "text/convert.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>

namespace mavrelon {
namespace {

TEST(Convert, NullAndEmptyGiveOneZeroUnit) {
  for (const wchar_t* source : {static_cast<const wchar_t*>(nullptr), L""}) {
    Utf8Text utf8 = WideToUtf8(source);
    ASSERT_NE(utf8, nullptr);
    EXPECT_EQ(utf8[0], '\0');
  }
  for (const char* source : {static_cast<const char*>(nullptr), ""}) {
    WideText wide = Utf8ToWide(source);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide[0], L'\0');
  }
}

TEST(Convert, Utf8BothWays) {
  Utf8Text utf8 = WideToUtf8(L"caf\u00e9 \u4e2d");
  EXPECT_STREQ(utf8.get(), "caf\xC3\xA9 \xE4\xB8\xAD");
  WideText wide = Utf8ToWide(utf8.get());
  EXPECT_STREQ(wide.get(), L"caf\u00e9 \u4e2d");
}

TEST(Convert, IllFormedUtf8BecomesReplacementCharacters) {
  // Split in two because "\xFFb" would be read as a single hexadecimal escape.
  WideText wide = Utf8ToWide(
      "a\xFF"
      "b");
  EXPECT_STREQ(wide.get(), L"a\uFFFDb");
}

}  // namespace
}  // namespace mavrelon
