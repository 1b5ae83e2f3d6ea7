// Log sessions through the entry points that the module imports.
#include <cctype>
#include <string>
#include <vector>

#include "port/port.h"
#include "tarnexa/log_line.h"
#include "tarnexa_fixture.h"

namespace tarnexa_test {
namespace {

using testing_support::ReadBytes;
using testing_support::TextLineEnd;

// Splits the file at the platform's text line end and drops the ends. With CR LF, "a\r\nb\r\n"
// moves start from 0 to 3 to 6 and gives "a" and "b".
std::vector<std::string> Lines(const fs::path& file) {
  const std::string bytes = ReadBytes(file), end = TextLineEnd();
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t at; (at = bytes.find(end, start)) != std::string::npos; start = at + end.size())
    lines.push_back(bytes.substr(start, at - start));
  // After the loop start is just past the last line end, so it equals the size only when the file
  // is empty or its last line is ended. Text after that point is not among the lines returned.
  EXPECT_EQ(start, bytes.size()) << "the last line is not ended";
  return lines;
}

// The message of a line as "<time> [<identity>] <message>", or "<bad line>".
// (No std::regex: it recurses per character and overflows on long lines.)
std::string MessageOf(const std::string& line, const std::string& identity) {
  // A 'd' stands for any digit and every other character for itself; the shape is 24 characters
  // long.
  static const std::string shape = "dddd-dd-ddTdd:dd:dd.dddZ";
  const std::string middle = " [" + identity + "] ";
  // Keeps the indexing below within the line. A line of exactly this length passes and gives an
  // empty message. For QV_CONFIGD the middle part is 14 characters, so the message starts at
  // offset 38.
  if (line.size() < shape.size() + middle.size()) return "<bad line>";
  for (std::size_t i = 0; i < shape.size(); ++i) {
    // The cast is needed because isdigit is undefined for negative values, which bytes above 0x7F
    // have where char is signed.
    const bool ok = shape[i] == 'd' ? std::isdigit(static_cast<unsigned char>(line[i])) != 0
                                    : line[i] == shape[i];
    if (!ok) return "<bad line>";
  }
  if (line.compare(shape.size(), middle.size(), middle) != 0) return "<bad line>";
  return line.substr(shape.size() + middle.size());
}

class LogTest : public TarnexaTest {
 protected:
  // The file takes its name from the identity given to log_initialize, so this fits only sessions
  // opened as QV_CONFIGD.
  fs::path DefaultLog() const { return StoreFolder() / "QV_CONFIGD.log"; }
};

TEST_F(LogTest, OneLineWithUtcTimeIdentityAndMessage) {
  // Taken before the session opens, and again after the line is written, so that the line's own
  // time must lie between the two.
  const std::string before = tarnexa::FormatUtcTime(std::chrono::system_clock::now());
  const log_handle session = log_initialize(L"QV_CONFIGD");
  ASSERT_NE(session, 0);
  EXPECT_EQ(
      log_debug_fmt(session, L"The %s module configuration was not found.", L"wan_optimization"),
      1);
  const std::string after = tarnexa::FormatUtcTime(std::chrono::system_clock::now());
  EXPECT_EQ(log_deinitialize(session), 1);

  const std::vector<std::string> lines = Lines(DefaultLog());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(MessageOf(lines[0], "QV_CONFIGD"),
            "The wan_optimization module configuration was not found.");
  // Fixed-width ISO 8601 times sort as text.
  const std::string stamp = lines[0].substr(0, before.size());
  EXPECT_LE(before, stamp);
  EXPECT_LE(stamp, after);
}

TEST_F(LogTest, LinesAreAppendedInOrder) {
  fs::create_directories(StoreFolder());
  // A line from before the session, not in the log's own format: it must survive unchanged as the
  // first of four, which shows that opening a session does not empty the file.
  testing_support::WriteBytes(DefaultLog(), std::string("earlier") + TextLineEnd());
  const log_handle session = log_initialize(L"QV_CONFIGD");
  for (unsigned i = 0; i < 3; ++i) ASSERT_EQ(log_debug_fmt(session, L"line %u", i), 1);
  log_deinitialize(session);

  const std::vector<std::string> lines = Lines(DefaultLog());
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "earlier");
  for (unsigned i = 0; i < 3; ++i)
    EXPECT_EQ(MessageOf(lines[i + 1], "QV_CONFIGD"), "line " + std::to_string(i));
}

TEST_F(LogTest, EachIdentityHasItsOwnFileAndHandle) {
  const log_handle first = log_initialize(L"QV_CONFIGD"), second = log_initialize(L"other tool");
  ASSERT_NE(first, 0);
  ASSERT_NE(second, 0);
  EXPECT_NE(first, second);
  EXPECT_EQ(log_debug_fmt(first, L"one"), 1);
  EXPECT_EQ(log_debug_fmt(second, L"two"), 1);
  log_deinitialize(first);
  log_deinitialize(second);
  // One line in each file shows that neither message went to both.
  EXPECT_EQ(Lines(DefaultLog()).size(), 1u);
  const std::vector<std::string> other = Lines(StoreFolder() / "other tool.log");
  ASSERT_EQ(other.size(), 1u);
  EXPECT_EQ(MessageOf(other[0], "other tool"), "two");
}

TEST_F(LogTest, LogIsLocatedAnewForEveryLine) {
  // Opened before TARNEXA_LOG is set, and the variable changes again between the two lines. A path
  // fixed when the session opens, or kept after the first line, would put a message in the wrong
  // file.
  const log_handle session = log_initialize(L"QV_CONFIGD");
  fs::create_directory(dir_ / "logs");
  SetVariable("TARNEXA_LOG", dir_ / "logs" / "first.log");
  ASSERT_EQ(log_debug_fmt(session, L"to first"), 1);
  SetVariable("TARNEXA_LOG", dir_ / "second.log");
  ASSERT_EQ(log_debug_fmt(session, L"to second"), 1);
  log_deinitialize(session);
  ASSERT_EQ(Lines(dir_ / "logs" / "first.log").size(), 1u);
  EXPECT_EQ(MessageOf(Lines(dir_ / "logs" / "first.log")[0], "QV_CONFIGD"), "to first");
  ASSERT_EQ(Lines(dir_ / "second.log").size(), 1u);
  EXPECT_EQ(MessageOf(Lines(dir_ / "second.log")[0], "QV_CONFIGD"), "to second");
  // Nothing was written while the default location applied, so opening the session must not have
  // created the file there.
  EXPECT_FALSE(fs::exists(DefaultLog()));
}

TEST_F(LogTest, HandlesThatAreNotOpenWriteNothing) {
  EXPECT_EQ(log_debug_fmt(0, L"no session"), 0);
  EXPECT_EQ(log_deinitialize(0), 0);
  const log_handle session = log_initialize(L"QV_CONFIGD");
  ASSERT_NE(session, 0);
  // Tried while a real session is open, so the refusal must come from the handle's value and not
  // from there being no session at all.
  EXPECT_EQ(log_debug_fmt(session + 1000, L"made up"), 0);
  EXPECT_EQ(log_deinitialize(session + 1000), 0);
  EXPECT_EQ(log_deinitialize(session), 1);
  // The same handle value that was good a moment ago must be refused once closed, both for writing
  // and for a second close.
  EXPECT_EQ(log_debug_fmt(session, L"closed"), 0);
  EXPECT_EQ(log_deinitialize(session), 0);
  // is_empty throws when the folder is missing, so this also requires the folder to exist.
  EXPECT_TRUE(fs::is_empty(StoreFolder()));
}

TEST_F(LogTest, NullFormatWritesNothing) {
  const log_handle session = log_initialize(L"QV_CONFIGD");
  EXPECT_EQ(log_debug_fmt(session, nullptr), 0);
  log_deinitialize(session);
  EXPECT_FALSE(fs::exists(DefaultLog()));
}

// A reader that counts lines of a kind must find every one, however long.
TEST_F(LogTest, OverlongMessagesAreCutVisiblyAndStillWritten) {
  const log_handle session = log_initialize(L"QV_CONFIGD");
  // Exactly at the limit, so it must be written whole and without a marker.
  const std::wstring largest(tarnexa::kMaxMessageLength, L'y');
  EXPECT_EQ(log_debug_fmt(session, L"%s", largest.c_str()), 1);
  const std::wstring huge(tarnexa::kMaxMessageLength + 1, L'x');
  EXPECT_EQ(log_debug_fmt(session, L"ImportConfig: %s", huge.c_str()), 1);
  log_deinitialize(session);
  const std::vector<std::string> lines = Lines(DefaultLog());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(MessageOf(lines[0], "QV_CONFIGD"), std::string(largest.size(), 'y'));
  // The full length before the cut, which the marker is built from: 14 for the prefix plus
  // kMaxMessageLength + 1. The prefix counts towards the limit, so kMaxMessageLength - 14 of the x
  // characters stay, and the marker comes on top of the limit.
  const std::size_t length = huge.size() + 14;  // "ImportConfig: "
  EXPECT_EQ(MessageOf(lines[1], "QV_CONFIGD"),
            "ImportConfig: " + std::string(tarnexa::kMaxMessageLength - 14, 'x') +
                mavrelon::port::Utf8FromWide(tarnexa::CutMarker(length).c_str()));
}

// A value as the caller passes it, and the UTF-8 bytes that the log must hold for it.
struct EscapeCase {
  const wchar_t* value;
  const char* written;
};

class LogEscaping : public LogTest, public ::testing::WithParamInterface<EscapeCase> {};

TEST_P(LogEscaping, ValueStaysOnOneLine) {
  const log_handle session = log_initialize(L"QV_CONFIGD");
  ASSERT_EQ(log_debug_fmt(session, L"ImportConfig: bad value '%s'", GetParam().value), 1);
  log_deinitialize(session);
  const std::vector<std::string> lines = Lines(DefaultLog());
  // A line break that got through unescaped would give a second line here, or text that is not
  // ended.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(MessageOf(lines[0], "QV_CONFIGD"),
            std::string("ImportConfig: bad value '") + GetParam().written + "'");
}

INSTANTIATE_TEST_SUITE_P(
    Values, LogEscaping,
    ::testing::Values(EscapeCase{L"a\nb", "a\\nb"},
                      EscapeCase{L"1\r\n2000-01-01T00:00:00.000Z [QV_CONFIGD] forged",
                                 "1\\r\\n2000-01-01T00:00:00.000Z [QV_CONFIGD] forged"},
                      EscapeCase{L"\t", "\\t"}, EscapeCase{L"\x1b[2J", "\\x1b[2J"},
                      EscapeCase{L"\x01\x1f\x7f", "\\x01\\x1f\\x7f"},
                      EscapeCase{L"\u0085", "\\u0085"},
                      EscapeCase{L"\u009b2J|\u0080|\u009f|\u00a0",
                                 "\\u009b2J|\\u0080|\\u009f|\xC2\xA0"},
                      EscapeCase{L"\u2028|\u2029", "\\u2028|\\u2029"},
                      EscapeCase{L"caf\u00e9 \U0001F600", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
                      EscapeCase{L"C:\\cache\\wan.db", "C:\\cache\\wan.db"}, EscapeCase{L"", ""}));

}  // namespace
}  // namespace tarnexa_test
