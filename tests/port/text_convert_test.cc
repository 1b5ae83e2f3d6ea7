// Strings through the platform layer, as the host library and the tool hold
// them: text is replaced where it is ill-formed, a path is exact or refused,
// and a zero inside a string is never cut silently where the whole is asked
// for.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

#include "port/port.h"

namespace mavrelon::port {
namespace {

const wchar_t R = 0xFFFD;

std::wstring Units(std::initializer_list<unsigned> units) {
  std::wstring out;
  for (unsigned u : units) out += static_cast<wchar_t>(u);
  return out;
}

// U+1F600 as the platform's wide string holds it.
std::wstring Emoji() {
  if constexpr (sizeof(wchar_t) == 2) return Units({0xD83D, 0xDE00});
  return Units({0x1F600});
}

// utf8 -> wide: WideFromUtf8 of utf8 up to its first zero; whole: whether the
// form that takes all of utf8 accepts it (and then gives wide).
struct FromUtf8Case {
  const char* name;
  std::string utf8;
  std::wstring wide;
  bool whole;
};

TEST(TextConvert, Utf8BecomesWideWithIllFormedPartsReplaced) {
  const FromUtf8Case cases[] = {
      {"empty", "", L"", true},
      {"well-formed", "caf\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80", L"caf\u00e9 \u4e2d " + Emoji(),
       true},
      {"U+FFFD itself", "\xEF\xBF\xBD", std::wstring(1, R), true},
      {"byte FF", "a\xFFz", L"a" + std::wstring(1, R) + L"z", true},
      {"two continuations", "a\x80\xBFz", L"a" + std::wstring(2, R) + L"z", true},
      {"truncated before a letter", "\xE4\xB8y", std::wstring(1, R) + L"y", true},
      {"Latin-1 byte", "caf\xE9.xml", L"caf" + std::wstring(1, R) + L".xml", true},
      {"embedded zero", std::string("ab\0cd", 5), L"ab", false},
      {"zero first", std::string("\0a", 2), L"", false},
  };
  for (const FromUtf8Case& c : cases) {
    EXPECT_EQ(WideFromUtf8(c.utf8.c_str()), c.wide) << c.name;
    std::wstring whole = L"untouched";
    EXPECT_EQ(WideFromUtf8(c.utf8, &whole), c.whole) << c.name;
    EXPECT_EQ(whole, c.whole ? c.wide : L"untouched") << c.name;
  }
  EXPECT_EQ(WideFromUtf8(static_cast<const char*>(nullptr)), L"");
}

TEST(TextConvert, WideBecomesUtf8WithIllFormedUnitsReplaced) {
  const std::string replacement = "\xEF\xBF\xBD";
  const std::pair<const char*, std::pair<std::wstring, std::string>> cases[] = {
      {"empty", {L"", ""}},
      {"well-formed",
       {L"caf\u00e9 \u4e2d " + Emoji(), "caf\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80"}},
      {"lone high surrogate", {Units({'a', 0xD800, 'b'}), "a" + replacement + "b"}},
      {"lone low surrogate at the end", {Units({'a', 0xDC00}), "a" + replacement}},
      {"pair in the wrong order", {Units({0xDC00, 0xD800}), replacement + replacement}},
      {"escaped path byte", {Units({'c', 0xDCE9}), "c" + replacement}},
      {"embedded zero", {std::wstring(L"ab\0cd", 5), "ab"}},
  };
  for (const auto& [name, c] : cases) EXPECT_EQ(Utf8FromWide(c.first.c_str()), c.second) << name;
  if constexpr (sizeof(wchar_t) == 4) {
    EXPECT_EQ(Utf8FromWide(Units({'a', 0x110000}).c_str()), "a" + replacement);
  }
  EXPECT_EQ(Utf8FromWide(nullptr), "");
}

// A path in both forms; exact: both directions give the other form back.
struct PathCase {
  const char* name;
  std::string narrow;
  std::wstring wide;
  bool exact;
};

TEST(TextConvert, PathsAreExactOrRefusedWhole) {
  const PathCase cases[] = {
      {"empty", "", L"", true},
      {"ASCII", "/tmp/host.xml", L"/tmp/host.xml", true},
      {"UTF-8", "/tmp/caf\xC3\xA9.xml", L"/tmp/caf\u00e9.xml", true},
      {"non-UTF-8 byte", "/tmp/caf\xE9.xml", L"/tmp/caf" + Units({0xDCE9}) + L".xml", true},
      {"overlong '/'", "a\xC0\xAFz", L"a" + Units({0xDCC0, 0xDCAF}) + L"z", true},
      {"embedded zero", std::string("/tmp/a\0b", 8), std::wstring(L"/tmp/a\0b", 8), false},
  };
  for (const PathCase& c : cases) {
    std::wstring wide = L"untouched";
    EXPECT_EQ(ExactWidePath(c.narrow, &wide), c.exact) << c.name;
    EXPECT_EQ(wide, c.exact ? c.wide : L"untouched") << c.name;
    EXPECT_EQ(ExactWidePathOrEmpty(c.narrow), c.exact ? c.wide : L"") << c.name;
    std::string narrow = "untouched";
    EXPECT_EQ(ExactNarrowPath(c.wide, &narrow), c.exact) << c.name;
    EXPECT_EQ(narrow, c.exact ? c.narrow : "untouched") << c.name;
  }
}

// A wide path that is no name's wide form is refused by the whole-string form
// as by the exact form it builds on.
TEST(TextConvert, WidePathsThatNameNoFileAreRefused) {
  const std::pair<const char*, std::wstring> cases[] = {
      {"lone surrogate", Units({'a', 0xD800})},
      {"escaped '/'", Units({'a', 0xDC2F, 'b'})},
      {"escapes that read as U+00E9", Units({0xDCC3, 0xDCA9})},
  };
  for (const auto& [name, wide] : cases) {
    std::string narrow = "untouched";
    EXPECT_FALSE(ExactNarrowPath(wide, &narrow)) << name;
    EXPECT_EQ(narrow, "untouched") << name;
  }
}

}  // namespace
}  // namespace mavrelon::port
