// The parts of a log line, below the entry points.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdarg>
#include <string>

#include "files.h"
#include "tarnexa/log_line.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::system_clock;

struct TimeCase {
  long long ms_since_epoch;
  const char* text;
};

class UtcTime : public ::testing::TestWithParam<TimeCase> {};

TEST_P(UtcTime, IsIso8601WithMilliseconds) {
  // The cast goes to the clock's own tick, which differs between platforms. Counted in 64-bit
  // nanoseconds the range ends in 2262, so the last case still fits.
  const system_clock::time_point when{
      std::chrono::duration_cast<system_clock::duration>(milliseconds(GetParam().ms_since_epoch))};
  EXPECT_EQ(tarnexa::FormatUtcTime(when), GetParam().text);
}

// The instant at -1 needs rounding down to the second before, with 999 milliseconds left. The
// February and March dates test the century rule: 1900 has no leap day, 2000 has one.
INSTANTIATE_TEST_SUITE_P(Instants, UtcTime,
                         ::testing::Values(TimeCase{0, "1970-01-01T00:00:00.000Z"},
                                           TimeCase{-1, "1969-12-31T23:59:59.999Z"},
                                           TimeCase{-2203891200000, "1900-03-01T00:00:00.000Z"},
                                           TimeCase{951782400123, "2000-02-29T00:00:00.123Z"},
                                           TimeCase{1709251199999, "2024-02-29T23:59:59.999Z"},
                                           TimeCase{4102444800000, "2100-01-01T00:00:00.000Z"},
                                           TimeCase{7258118399999, "2199-12-31T23:59:59.999Z"}));

// Packs the arguments into the va_list that FormatMessage takes, and ends it whatever the result.
bool Format(std::wstring* out, const wchar_t* format, ...) {
  std::va_list args;
  va_start(args, format);
  const bool ok = tarnexa::FormatMessage(format, args, out);
  va_end(args);
  return ok;
}

TEST(FormatMessage, GrowsUntilTheTextFitsUpToTheCeiling) {
  // The lengths straddle 256 and finish exactly at the ceiling, where nothing may be cut yet.
  // Length 0 checks that the stale text is replaced by an empty one.
  for (std::size_t length : {std::size_t{0}, std::size_t{255}, std::size_t{256}, std::size_t{257},
                             std::size_t{5000}, tarnexa::kMaxMessageLength}) {
    const std::wstring text(length, L'z');
    std::wstring out = L"stale";
    ASSERT_TRUE(Format(&out, L"%s", text.c_str())) << length;
    EXPECT_EQ(out, text) << length;
  }
}

TEST(FormatMessage, CutsALongerTextWithAMarker) {
  for (std::size_t length : {tarnexa::kMaxMessageLength + 1, std::size_t{1} << 20}) {
    // The first character past the ceiling is b and the rest are c, so a cut one place too late
    // would show a b.
    const std::wstring text = std::wstring(tarnexa::kMaxMessageLength, L'a') + L'b' +
                              std::wstring(length - tarnexa::kMaxMessageLength - 1, L'c');
    std::wstring out;
    ASSERT_TRUE(Format(&out, L"%s", text.c_str())) << length;
    EXPECT_EQ(out, std::wstring(tarnexa::kMaxMessageLength, L'a') + tarnexa::CutMarker(length));
    // The marker tells the full length, not the length kept.
    EXPECT_NE(out.find(std::to_wstring(length)), std::wstring::npos);
  }
}

TEST(FormatMessage, ReadsTheArgumentsAnewOnEveryAttempt) {
  const std::wstring padding(600, L'-');
  std::wstring out;
  // A va_list is used up by one pass, so a second attempt that reused it would read wrong values
  // for 42 and the last text.
  ASSERT_TRUE(Format(&out, L"%s|%u|%s", padding.c_str(), 42u, L"end"));
  EXPECT_EQ(out, padding + L"|42|end");
}

TEST(ComposeLogLine, JoinsTimeIdentityAndEscapedMessage) {
  // A default time_point is the epoch. The newline inside the message is escaped, so the only real
  // line end is the one that closes the entry.
  EXPECT_EQ(
      tarnexa::ComposeLogLine(system_clock::time_point{}, L"QV_CONFIGD", L"a\nb"),
      std::string("1970-01-01T00:00:00.000Z [QV_CONFIGD] a\\nb") + testing_support::TextLineEnd());
}

}  // namespace
