// The code-page conversions keep the Win32 contract on every platform: a size
// query counts the terminator, a buffer one unit short is refused, and
// ill-formed input becomes U+FFFD instead of failing.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "port/port.h"
#include "port/utf.h"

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

// Ill-formed UTF-8 and the edges of the well-formed ranges, each between two
// letters. wide: the result with one U+FFFD per maximal subpart (the longest
// start of a well-formed sequence, else one byte), as Unicode recommends and
// Windows does. by_second_byte: the subpart ends at a second byte outside the
// narrowed range that follows E0, ED, F0 or F4; Wine's converter, which the
// Windows leg runs, gives fewer U+FFFD for these.
struct Utf8Case {
  const char* name;
  std::string bytes;
  std::wstring wide;
  bool by_second_byte;
};

const wchar_t R = 0xFFFD;

std::wstring Replaced(std::size_t count) { return std::wstring(count, R); }

std::wstring Units(std::uint32_t code_point) {
  if (sizeof(wchar_t) == 2 && code_point >= 0x10000)
    return {static_cast<wchar_t>(0xD800 + ((code_point - 0x10000) >> 10)),
            static_cast<wchar_t>(0xDC00 + ((code_point - 0x10000) & 0x3FF))};
  return std::wstring(1, static_cast<wchar_t>(code_point));
}

const Utf8Case kUtf8Cases[] = {
    {"overlong 2-byte '/'", "\xC0\xAF", Replaced(2), false},
    {"overlong 2-byte U+007F", "\xC1\xBF", Replaced(2), false},
    {"overlong 3-byte '/'", "\xE0\x80\xAF", Replaced(3), true},
    {"overlong 3-byte U+07FF", "\xE0\x9F\xBF", Replaced(3), true},
    {"overlong 4-byte '/'", "\xF0\x80\x80\xAF", Replaced(4), true},
    {"overlong 4-byte U+FFFF", "\xF0\x8F\xBF\xBF", Replaced(4), true},
    {"surrogate U+D800", "\xED\xA0\x80", Replaced(3), true},
    {"surrogate U+DFFF", "\xED\xBF\xBF", Replaced(3), true},
    {"U+110000", "\xF4\x90\x80\x80", Replaced(4), true},
    {"lead F5", "\xF5\x80\x80\x80", Replaced(4), false},
    {"five-byte form", "\xF8\x88\x80\x80\x80", Replaced(5), false},
    {"byte FE", "\xFE", Replaced(1), false},
    {"byte FF", "\xFF", Replaced(1), false},
    {"lone continuation", "\x80", Replaced(1), false},
    {"two continuations", "\xBF\x80", Replaced(2), false},
    {"truncated 2-byte", "\xC2", Replaced(1), false},
    {"truncated 3-byte", "\xE4\xB8", Replaced(1), false},
    {"truncated 4-byte", "\xF0\x9F\x98", Replaced(1), false},
    {"truncated before a letter", "\xE4\xB8y", Replaced(1) + L"y", false},
    {"Unicode's example", "\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
     Replaced(3) + L"b" + Replaced(1) + L"c" + Replaced(2) + L"d", false},
    {"U+0080", "\xC2\x80", Units(0x80), false},
    {"U+07FF", "\xDF\xBF", Units(0x7FF), false},
    {"U+0800", "\xE0\xA0\x80", Units(0x800), false},
    {"U+D7FF", "\xED\x9F\xBF", Units(0xD7FF), false},
    {"U+E000", "\xEE\x80\x80", Units(0xE000), false},
    {"U+FFFD itself", "\xEF\xBF\xBD", Units(0xFFFD), false},
    {"U+10000", "\xF0\x90\x80\x80", Units(0x10000), false},
    {"U+10FFFF", "\xF4\x8F\xBF\xBF", Units(0x10FFFF), false},
};

// The decoder of this layer's own conversions, on every platform.
TEST(Utf8Conversion, OwnDecoderGivesOneReplacementPerMaximalSubpart) {
  for (const Utf8Case& c : kUtf8Cases) {
    const std::string text = "a" + c.bytes + "z";
    std::wstring wide;
    for (const char* p = text.c_str(); *p != 0;) {
      wchar_t units[2];
      wide.append(units, utf::EncodeWide(utf::NextUtf8(p), units));
    }
    EXPECT_EQ(wide, L"a" + c.wide + L"z") << c.name;
  }
}

// The platform's converter: what is ill-formed is replaced and no part of it
// reads as a character (an overlong '/' is no '/'), the letters around it are
// kept, and where the converters agree the count is exact.
TEST(Utf8Conversion, ReplacesIllFormedUtf8) {
  for (const Utf8Case& c : kUtf8Cases) {
    const std::wstring wide = FromUtf8("a" + c.bytes + "z");
    if (!c.by_second_byte) {
      EXPECT_EQ(wide, L"a" + c.wide + L"z") << c.name;
      continue;
    }
    ASSERT_GE(wide.size(), 3u) << c.name;
    EXPECT_EQ(wide.front(), L'a') << c.name;
    EXPECT_EQ(wide.back(), L'z') << c.name;
    EXPECT_EQ(wide.find_first_not_of(R, 1), wide.size() - 1) << c.name;
    EXPECT_LE(wide.size() - 2, c.wide.size()) << c.name;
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

// Paths in both forms: every byte of a POSIX name survives the way to the wide
// form and back, and a wide path that is no name's wide form is refused.
struct PathCase {
  const char* name;
  std::string narrow;
  std::wstring wide;
};

std::wstring Escaped(std::initializer_list<unsigned char> bytes) {
  std::wstring out;
  for (unsigned char b : bytes) out += static_cast<wchar_t>(0xDC00 + b);
  return out;
}

TEST(ExactPath, EveryNameHasOneWideFormThatGivesItBack) {
  const PathCase cases[] = {
      {"ASCII", "/tmp/host.xml", L"/tmp/host.xml"},
      {"empty", "", L""},
      {"UTF-8", "caf\xC3\xA9.xml", L"caf\u00e9.xml"},
      {"four-byte UTF-8", "\xF0\x9F\x98\x80", Units(0x1F600)},
      {"U+FFFD itself", "\xEF\xBF\xBD", Units(0xFFFD)},
      {"Latin-1 byte", "caf\xE9.xml", L"caf" + Escaped({0xE9}) + L".xml"},
      {"first and last byte escaped", "\x80/\xFF", Escaped({0x80}) + L"/" + Escaped({0xFF})},
      {"overlong '/'", "\xC0\xAF", Escaped({0xC0, 0xAF})},
      {"overlong 3-byte '/'", "\xE0\x80\xAF", Escaped({0xE0, 0x80, 0xAF})},
      {"surrogate in UTF-8", "\xED\xA0\x80", Escaped({0xED, 0xA0, 0x80})},
      {"above U+10FFFF", "\xF4\x90\x80\x80", Escaped({0xF4, 0x90, 0x80, 0x80})},
      {"truncated", "\xE4\xB8", Escaped({0xE4, 0xB8})},
      {"truncated before UTF-8", "\xE4\xC3\xA9", Escaped({0xE4}) + L"\u00e9"},
  };
  for (const PathCase& c : cases) {
    std::wstring wide = L"#";
    ASSERT_TRUE(ExactWidePath(c.narrow.c_str(), &wide)) << c.name;
    EXPECT_EQ(wide, c.wide) << c.name;
    std::string narrow = "#";
    ASSERT_TRUE(ExactNarrowPath(c.wide.c_str(), &narrow)) << c.name;
    EXPECT_EQ(narrow, c.narrow) << c.name;
  }
}

TEST(ExactPath, WidePathsThatNameNoFileAreRefused) {
  std::vector<std::pair<const char*, std::wstring>> cases = {
      {"escaped '/'", L"a" + Escaped({0x2F}) + L"b"},
      {"escaped zero", Escaped({0x00})},
      {"escaped byte 7F", Escaped({0x7F})},
      {"surrogate below the escapes", std::wstring(1, static_cast<wchar_t>(0xD800))},
      {"high surrogate at the end", L"a" + std::wstring(1, static_cast<wchar_t>(0xDBFF))},
      {"surrogate above the escapes", std::wstring(1, static_cast<wchar_t>(0xDD00))},
      {"last surrogate", std::wstring(1, static_cast<wchar_t>(0xDFFF))},
      {"escapes that read as U+00E9", L"caf" + Escaped({0xC3, 0xA9}) + L".xml"},
      {"escapes that read as U+4E2D", Escaped({0xE4, 0xB8, 0xAD})},
      {"escapes that read as U+1F600", Escaped({0xF0, 0x9F, 0x98, 0x80})},
      {"escapes that read as U+00E9, then a lone byte", Escaped({0xC3, 0xA9, 0xE9})},
  };
  if constexpr (sizeof(wchar_t) == 4)
    cases.emplace_back("above U+10FFFF", std::wstring(1, static_cast<wchar_t>(0x110000)));
  for (const auto& [name, wide] : cases) {
    std::string narrow = "untouched";
    EXPECT_FALSE(ExactNarrowPath(wide.c_str(), &narrow)) << name;
    EXPECT_EQ(narrow, "untouched") << name;
  }
  std::string narrow;
  std::wstring wide;
  EXPECT_FALSE(ExactNarrowPath(nullptr, &narrow));
  EXPECT_FALSE(ExactWidePath(nullptr, &wide));
}

}  // namespace
}  // namespace mavrelon::port
