// The counted formatter keeps the _vsnwprintf contract on every platform.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdint>
#include <string>

#include "port/port.h"

namespace mavrelon::port {
namespace {

// Packs the arguments into the va_list that FormatCounted takes; the result is held so that va_end
// runs before the return.
int Format(wchar_t* buffer, std::size_t limit, const wchar_t* format, ...) {
  std::va_list args;
  va_start(args, format);
  const int n = FormatCounted(buffer, limit, format, args);
  va_end(args);
  return n;
}

TEST(FormatCounted, ShorterThanLimitIsTerminated) {
  wchar_t buffer[8];
  // With no zeros in the buffer beforehand, the terminator at index 5 must come from the call.
  std::wmemset(buffer, L'#', 8);
  EXPECT_EQ(Format(buffer, 8, L"%u-%s", 42u, L"ab"), 5);
  EXPECT_EQ(std::wstring(buffer), L"42-ab");
}

TEST(FormatCounted, ExactFitHasNoTerminator) {
  // One element beyond the limit of 5, kept as a sentinel. The text fills the limit, so it is read
  // back by count.
  wchar_t buffer[6];
  std::wmemset(buffer, L'#', 6);
  EXPECT_EQ(Format(buffer, 5, L"%s", L"abcde"), 5);
  EXPECT_EQ(std::wstring(buffer, 5), L"abcde");
  EXPECT_EQ(buffer[5], L'#');  // nothing written past the limit
}

TEST(FormatCounted, LongerThanLimitReportsMinusOne) {
  wchar_t buffer[6];
  std::wmemset(buffer, L'#', 6);
  // Six characters against a limit of 5: the result is -1, not the length needed.
  EXPECT_EQ(Format(buffer, 5, L"%s", L"abcdef"), -1);
  EXPECT_EQ(buffer[5], L'#');
}

TEST(FormatCounted, PercentSTakesWideStrings) {
  wchar_t buffer[64];
  // 28 is 1 + 22 + 1 + 4, with the accented letter counted as one wide character.
  EXPECT_EQ(Format(buffer, 64, L"\\%s\\%s", L"quorvane_configuration", L"wan\u00e9"), 28);
  EXPECT_EQ(std::wstring(buffer), L"\\quorvane_configuration\\wan\u00e9");
  // Width, precision and the literal percent pass through.
  EXPECT_EQ(Format(buffer, 64, L"[%5s|%.2s|%%|%c]", L"ab", L"xyz", L'q'), 14);
  // Width 5 pads ab with three spaces, and precision 2 cuts xyz to xy.
  EXPECT_EQ(std::wstring(buffer), L"[   ab|xy|%|q]");
}

TEST(FormatCounted, UnsignedExtremes) {
  wchar_t buffer[16];
  // The largest 32-bit value; read as signed it would print as -1.
  EXPECT_EQ(Format(buffer, 16, L"%u", std::uint32_t{4294967295u}), 10);
  EXPECT_EQ(std::wstring(buffer), L"4294967295");
  EXPECT_EQ(Format(buffer, 16, L"%u", std::uint32_t{0}), 1);
  EXPECT_EQ(std::wstring(buffer), L"0");
}

TEST(FormatCounted, ZeroLimit) {
  wchar_t buffer[1] = {L'#'};
  // Empty output fits a limit of zero and gives 0, while one character gives -1. Neither call may
  // write even a terminator.
  EXPECT_EQ(Format(buffer, 0, L""), 0);
  EXPECT_EQ(Format(buffer, 0, L"a"), -1);
  EXPECT_EQ(buffer[0], L'#');
}

}  // namespace
}  // namespace mavrelon::port
