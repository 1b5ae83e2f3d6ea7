/*
 * Checks two printf-like formatters that return a wide string: FormatWide, which takes a va_list
 * and is reached through the variadic helper here, and FormatWideInto, which takes its arguments
 * directly. The lengths lie on both sides of the buffer limits, where a text could lose its end.
 */
#include "text/format.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdint>
#include <string>

namespace mavrelon {
namespace {

std::wstring Format(const wchar_t* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::wstring result = FormatWide(format, args);
  va_end(args);
  return result;
}

// Lengths around the local buffer and each doubling: a text that exactly
// fills an attempt must be taken whole by the next.
TEST(FormatWide, EveryLengthAroundTheBufferSizes) {
  // The lengths gather around 85 and its doubles, 170 and 340; 5000 needs several more doublings.
  for (std::size_t length : {0u, 1u, 84u, 85u, 86u, 169u, 170u, 171u, 200u, 340u, 341u, 5000u}) {
    const std::wstring text(length, L'x');
    EXPECT_EQ(Format(L"%s", text.c_str()), text) << length;
  }
}

TEST(FormatWide, PathPatterns) {
  EXPECT_EQ(Format(L"\\%s", L"wan_optimization"), L"\\wan_optimization");
  EXPECT_EQ(Format(L"\\%s\\%s", L"quorvane_configuration", L"partial_configuration"),
            L"\\quorvane_configuration\\partial_configuration");
}

TEST(FormatWide, PastTheCeilingGivesEmpty) {
  // One unit past the ceiling gives an empty string, not a text cut short.
  const std::wstring huge(kFormatCeiling + 1, L'y');
  EXPECT_EQ(Format(L"%s", huge.c_str()), L"");
}

TEST(FormatWideInto, NumbersAndLengthsAroundTheFirstLimit) {
  EXPECT_EQ(FormatWideInto(L"%u", std::uint32_t{0}), L"0");
  // The largest 32-bit value, which would come out as -1 if read as signed.
  EXPECT_EQ(FormatWideInto(L"%u", std::uint32_t{4294967295u}), L"4294967295");
  for (std::size_t length : {255u, 256u, 257u, 511u, 512u, 513u}) {
    const std::wstring text(length, L'z');
    EXPECT_EQ(FormatWideInto(L"%s", text.c_str()), text) << length;
  }
}

TEST(FormatWideInto, NullFormatGivesEmpty) { EXPECT_EQ(FormatWideInto(nullptr), L""); }

}  // namespace
}  // namespace mavrelon
