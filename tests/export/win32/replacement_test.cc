// The Windows replacement: what the replaced file keeps, and the names that
// are no files on a disk.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "mavrelon.h"
#include "port/port.h"
#include "windows_fixture.h"

namespace windows_test {
namespace {

using mavrelon::port::OpenedFile;
using mavrelon::port::PathState;
using mavrelon::port::Replacement;

// Runs call on a thread of its own: a call that hangs fails the test instead
// of stopping the run (the thread is left to the end of the process). The
// limit is generous: under Wine on a loaded machine a first import can take
// seconds, and a hang is forever.
template <typename Call>
bool FinishesWithin(std::chrono::seconds limit, Call call, int* result) {
  auto done = std::make_shared<std::promise<int>>();
  std::future<int> outcome = done->get_future();
  std::thread([done, call] { done->set_value(call()); }).detach();
  if (outcome.wait_for(limit) != std::future_status::ready) return false;
  *result = outcome.get();
  return true;
}

// Device names, with or without an extension, in a folder or bare: each
// opens a device, never a file, and reading or replacing one may wait
// forever.
TEST_F(WideFileTest, DeviceNamesAreNeitherImportedNorExported) {
  for (const std::wstring& path :
       {std::wstring(L"COM1"), std::wstring(L"NUL"), PathOf(L"aux.xml")}) {
    SCOPED_TRACE(std::string(path.begin(), path.end()));
    EXPECT_NE(OpenedFile(path.c_str()).state(), PathState::kFile);
    EXPECT_EQ(Replacement::Create(path.c_str()), nullptr);
    int result = 0;
    ASSERT_TRUE(FinishesWithin(
        std::chrono::seconds(120), [path] { return ImportFromXml(path.c_str()); }, &result))
        << "the import hung";
    EXPECT_EQ(result, 2);
    ASSERT_TRUE(FinishesWithin(
        std::chrono::seconds(120), [path] { return ExportToXml(path.c_str()); }, &result))
        << "the export hung";
    EXPECT_EQ(result, -1);
  }
  EXPECT_EQ(dir_.Entries().size(), 0u);
}

// Every way a replacement can fail leaves the target's content as it was
// and no new file.
TEST_F(WideFileTest, AFailedReplacementLeavesTheFileAsItWas) {
  struct Case {
    const char* label;
    void (*change)(const std::wstring& target, const std::wstring& other);
    const char* left;  // what the target holds afterwards
  } cases[] = {
      {"made read-only",
       [](const std::wstring& target, const std::wstring&) {
         ::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY);
       },
       "old"},
      {"another file moved over it",
       [](const std::wstring& target, const std::wstring& other) {
         ::MoveFileExW(other.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING);
       },
       "other"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::wstring target = WriteWide(L"config.xml", "old");
    const std::wstring other = WriteWide(L"other.xml", "other");
    OpenedFile opened(target.c_str());
    std::fclose(opened.ReleaseStream());  // read, as a load does
    auto replacement = Replacement::Create(opened);
    ASSERT_NE(replacement, nullptr);
    std::fputs("new", replacement->stream());
    c.change(target, other);
    EXPECT_FALSE(replacement->Commit());
    replacement.reset();
    EXPECT_EQ(ReadWide(L"config.xml"), c.left);
    ::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::DeleteFileW(other.c_str());
    EXPECT_EQ(dir_.Entries().size(), 1u) << "a new file was left";
  }
}

TEST_F(WideFileTest, ReplacingKeepsTheAttributesAndWritesBytesWhenAsked) {
  const std::wstring path = WriteWide(L"store.json", "old");
  const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE;
  ASSERT_TRUE(::SetFileAttributesW(path.c_str(), kept));
  auto replacement = Replacement::Create(path.c_str(), Replacement::Mode::kBinary);
  ASSERT_NE(replacement, nullptr);
  std::fputs("a\nb\n", replacement->stream());
  ASSERT_TRUE(replacement->Commit());
  EXPECT_EQ(ReadWide(L"store.json"), "a\nb\n");
  EXPECT_EQ(::GetFileAttributesW(path.c_str()) & kept, kept);
  ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(dir_.Entries().size(), 1u);
}

}  // namespace
}  // namespace windows_test
