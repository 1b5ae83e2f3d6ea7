#include "tarnexa/log_line.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "port/port.h"
#include "tarnexa/platform.h"

namespace tarnexa {
namespace {

// Days since 1970-01-01 to a civil date in the proleptic Gregorian calendar
// (Howard Hinnant's algorithm): no time-zone or thread-safety questions.
void CivilFromDays(std::int64_t days, std::int64_t* year, unsigned* month, unsigned* day) {
  // Counts from 0000-03-01 instead. With years that begin in March the leap day comes last, so it
  // shifts no other month. Day 0 gives z 719468, era 4, doe 135080, yoe 369, doy 306, mp 10: 1
  // January 1970.
  const std::int64_t z = days + 719468;
  // Division truncates towards zero, so a negative z is first moved down to round towards the
  // earlier era: z = -1 gives era -1 and doe 146096, not era 0 and a negative doe.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // mp counts months from March as 0; five months from there have 153 days. January and February
  // are 10 and 11 and belong to the next civil year, hence the 1 added to the year below.
  const unsigned mp = (5 * doy + 2) / 153;
  *day = doy - (153 * mp + 2) / 5 + 1;
  *month = mp < 10 ? mp + 3 : mp - 9;
  *year = static_cast<std::int64_t>(yoe) + era * 400 + (*month <= 2 ? 1 : 0);
}

// Cuts before kMaxMessageLength, or one earlier when that would split a
// surrogate pair (16-bit wide characters).
void CutLongMessage(std::wstring* message) {
  const std::size_t length = message->size();
  if (length <= kMaxMessageLength) return;
  std::size_t keep = kMaxMessageLength;
  // The last unit that would be kept. A high surrogate here has its other half just past the cut.
  const auto last = static_cast<std::uint32_t>((*message)[keep - 1]);
  if (sizeof(wchar_t) == 2 && last >= 0xD800 && last <= 0xDBFF) --keep;
  message->resize(keep);
  *message += CutMarker(length);
}

}  // namespace

std::wstring CutMarker(std::size_t length) {
  return L" [... cut: " + std::to_wstring(length) + L" characters, the first " +
         std::to_wstring(kMaxMessageLength) + L" written]";
}

std::wstring UnformattedMessage(const wchar_t* format) {
  std::wstring message = format != nullptr ? format : L"";
  CutLongMessage(&message);
  return message + L" [the message could not be formatted]";
}

bool FormatMessage(const wchar_t* format, std::va_list args, std::wstring* message) {
  if (format == nullptr) return false;
  // The formatter reports -1 when the text does not fit; each attempt reads
  // the arguments anew from a copy. A text of any length is formatted whole
  // first, so that the cut keeps its start.
  constexpr std::size_t kLargestAttempt = std::size_t{1} << 30;
  // Doubles the room until the text fits: 300 characters fail at 256 and succeed at 512. A format
  // that is itself bad fails at every size, so it costs all the attempts, and running out of
  // memory on the way leaves as an exception that the caller must handle.
  for (std::size_t limit = 256; limit <= kLargestAttempt; limit *= 2) {
    std::vector<wchar_t> buffer(limit + 1);
    std::va_list attempt;
    va_copy(attempt, args);
    const int length = mavrelon::port::FormatCounted(buffer.data(), limit, format, attempt);
    va_end(attempt);
    // A text that fills the limit exactly is accepted, because the length is used below and no
    // terminating zero is looked for.
    if (length >= 0 && static_cast<std::size_t>(length) <= limit) {
      message->assign(buffer.data(), static_cast<std::size_t>(length));
      CutLongMessage(message);
      return true;
    }
  }
  return false;
}

std::string FormatUtcTime(std::chrono::system_clock::time_point when) {
  using std::chrono::milliseconds;
  const std::int64_t ms = std::chrono::duration_cast<milliseconds>(when.time_since_epoch()).count();
  constexpr std::int64_t kMsPerDay = 86400000;
  // Rounds down for times before 1970 too, so that in_day stays between 0 and 86399999. For ms =
  // -1, days is -1 and in_day 86399999, which prints as 1969-12-31T23:59:59.999Z.
  const std::int64_t days = (ms >= 0 ? ms : ms - (kMsPerDay - 1)) / kMsPerDay;
  const std::int64_t in_day = ms - days * kMsPerDay;
  std::int64_t year;
  unsigned month, day;
  CivilFromDays(days, &year, &month, &day);
  char text[48];
  std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02d:%02d:%02d.%03dZ",
                static_cast<long long>(year), month, day, static_cast<int>(in_day / 3600000),
                static_cast<int>(in_day / 60000 % 60), static_cast<int>(in_day / 1000 % 60),
                static_cast<int>(in_day % 1000));
  return text;
}

std::string ComposeLogLine(std::chrono::system_clock::time_point when, const std::wstring& identity,
                           const std::wstring& message) {
  return FormatUtcTime(when) + " [" + mavrelon::port::Utf8FromWide(identity.c_str()) + "] " +
         mavrelon::port::EscapeControls(mavrelon::port::Utf8FromWide(message.c_str())) +
         platform::LineEnd();
}

}  // namespace tarnexa
