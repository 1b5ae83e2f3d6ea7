// The code-page conversions keep the Win32 contract on every platform: a size
// query counts the terminator, a buffer one unit short is refused, and
// ill-formed input becomes U+FFFD instead of failing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "port/port.h"

namespace mavrelon::port {
namespace {

std::string ToUtf8(const std::wstring& wide) {
  const int count = WideToMultiByte(kCodePageUtf8, wide.c_str(), nullptr, 0);
  std::vector<char> out(static_cast<std::size_t>(count));
  EXPECT_EQ(WideToMultiByte(kCodePageUtf8, wide.c_str(), out.data(), count), count);
  EXPECT_EQ(out.back(), '\0');
  return std::string(out.data(), out.size() - 1);
}

std::wstring FromUtf8(const std::string& bytes) {
  const int count = MultiByteToWide(kCodePageUtf8, bytes.c_str(), nullptr, 0);
  std::vector<wchar_t> out(static_cast<std::size_t>(count));
  EXPECT_EQ(MultiByteToWide(kCodePageUtf8, bytes.c_str(), out.data(), count), count);
  EXPECT_EQ(out.back(), L'\0');
  return std::wstring(out.data(), out.size() - 1);
}

// U+1F600 as the platform's wide string holds it.
std::wstring Emoji() {
  if constexpr (sizeof(wchar_t) == 2) return std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)};
  return std::wstring(1, static_cast<wchar_t>(0x1F600));
}

TEST(Utf8Conversion, RoundTripsEveryPlane) {
  const std::wstring text = std::wstring(L"a\u00e9\u4e2d") + Emoji() + L"z";
  const std::string utf8 = ToUtf8(text);
  EXPECT_EQ(utf8, "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80z");
  EXPECT_EQ(FromUtf8(utf8), text);
}

TEST(Utf8Conversion, CountsIncludeTheTerminator) {
  EXPECT_EQ(WideToMultiByte(kCodePageUtf8, L"", nullptr, 0), 1);
  EXPECT_EQ(WideToMultiByte(kCodePageUtf8, L"\u00e9", nullptr, 0), 3);
  EXPECT_EQ(MultiByteToWide(kCodePageUtf8, "", nullptr, 0), 1);
  EXPECT_EQ(MultiByteToWide(kCodePageUtf8, "ab", nullptr, 0), 3);
}

TEST(Utf8Conversion, RefusesNullSourceAndShortBuffer) {
  char narrow[8] = "xxxxxxx";
  wchar_t wide[8] = L"xxxxxxx";
  EXPECT_EQ(WideToMultiByte(kCodePageUtf8, nullptr, nullptr, 0), 0);
  EXPECT_EQ(MultiByteToWide(kCodePageUtf8, nullptr, nullptr, 0), 0);
  EXPECT_EQ(WideToMultiByte(kCodePageUtf8, L"\u00e9", narrow, 2), 0);  // needs 3
  EXPECT_EQ(MultiByteToWide(kCodePageUtf8, "abc", wide, 3), 0);        // needs 4
  EXPECT_EQ(WideToMultiByte(kCodePageUtf8, L"\u00e9", narrow, 3), 3);
}

TEST(Utf8Conversion, ReplacesIllFormedUtf8) {
  const std::wstring r(1, static_cast<wchar_t>(0xFFFD));
  struct Case {
    const char* bytes;
    std::wstring wide;
  } cases[] = {
      {"a\x80z", L"a" + r + L"z"},  // stray continuation byte
      {"\xC0\xAF", r + r},          // overlong form of '/'
      {"\xE4\xB8", r},              // truncated at the end
      {"\xE4\xB8z", r + L"z"},      // truncated before a letter
      {"\xFF", r},
  };
  for (const Case& c : cases) EXPECT_EQ(FromUtf8(c.bytes), c.wide) << c.bytes;
}

// How many replacement characters a sequence that only looks valid becomes
// differs between converters; that it is replaced, and nothing around it is
// lost, does not.
TEST(Utf8Conversion, ReplacesSurrogatesAndValuesBeyondUnicode) {
  for (const std::string bad : {"\xED\xA0\x80", "\xF4\x90\x80\x80"}) {
    const std::wstring wide = FromUtf8("a" + bad + "z");
    ASSERT_GE(wide.size(), 3u) << bad;
    EXPECT_EQ(wide.front(), L'a');
    EXPECT_EQ(wide.back(), L'z');
    EXPECT_EQ(wide.find_first_not_of(static_cast<wchar_t>(0xFFFD), 1), wide.size() - 1) << bad;
  }
}

TEST(Utf8Conversion, ReplacesUnpairedSurrogates) {
  std::wstring lone_high{L'a', static_cast<wchar_t>(0xD800), L'b'};
  EXPECT_EQ(ToUtf8(lone_high),
            "a\xEF\xBF\xBD"
            "b");
  std::wstring lone_low{static_cast<wchar_t>(0xDC00)};
  EXPECT_EQ(ToUtf8(lone_low), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace mavrelon::port
