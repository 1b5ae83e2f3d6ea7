// Saved files are Windows text files, with CR LF line ends; a read-only
// one is not replaced.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "import_fixture.h"
#include "mavrelon.h"
#include "windows_fixture.h"

namespace windows_test {
namespace {

// Every LF is the end of a CR LF pair, and no CR stands elsewhere.
::testing::AssertionResult HasOnlyCrLf(const std::string& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const bool lf = bytes[i] == '\n', cr = bytes[i] == '\r';
    if (lf && (i == 0 || bytes[i - 1] != '\r'))
      return ::testing::AssertionFailure() << "bare LF at byte " << i;
    if (cr && (i + 1 == bytes.size() || bytes[i + 1] != '\n'))
      return ::testing::AssertionFailure() << "lone CR at byte " << i;
  }
  return ::testing::AssertionSuccess();
}

TEST_F(WideFileTest, ExportSavesCrLfWhateverTheFileHad) {
  struct Case {
    const char* label;
    std::string bytes;
  } cases[] = {
      {"lf", "<quorvane_configuration>\n    <other>1</other>\n</quorvane_configuration>\n"},
      {"crlf", "<quorvane_configuration>\r\n    <other>1</other>\r\n</quorvane_configuration>\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::wstring path = WriteWide(L"config.xml", c.bytes);
    ASSERT_EQ(ExportToXml(path.c_str()), 0);
    const std::string saved = ReadWide(L"config.xml");
    EXPECT_TRUE(HasOnlyCrLf(saved));
    // One line per element: the root's two tags, <other>, the section's two
    // tags and its six children.
    std::size_t lines = 0;
    for (std::size_t at = saved.find("\r\n"); at != std::string::npos;
         at = saved.find("\r\n", at + 2))
      ++lines;
    EXPECT_EQ(lines, 11u);
  }
}

TEST_F(WideFileTest, ReadOnlyTargetIsNotReplaced) {
  const std::wstring path = WriteWide(L"config.xml", "<quorvane_configuration/>");
  ASSERT_TRUE(::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));

  EXPECT_EQ(ExportToXml(path.c_str()), -1);
  EXPECT_EQ(ReadWide(L"config.xml"), "<quorvane_configuration/>");
  EXPECT_EQ(dir_.Entries().size(), 1u) << "the temporary file was left behind";
  ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace
}  // namespace windows_test
