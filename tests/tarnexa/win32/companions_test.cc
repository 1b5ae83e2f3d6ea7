// The log is appended to, and the backup removed, by its own final name
// only. Under Wine a Unix symbolic link there shows no reparse point: one
// that leads to a file is refused once open, before anything is written or
// removed, and one that leads nowhere gets no file made at its end.
#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "files.h"
#include "tarnexa/platform.h"
#include "temp_dir.h"
#include "win32/unix_link.h"

namespace tarnexa::platform {
namespace {

namespace ts = testing_support;

TEST(Win32Companions, AppendedToAndRemovedByTheirOwnNameOnly) {
  ts::TempDir dir;
  const std::wstring folder = dir.path().wstring() + L"\\";
  const std::wstring store = folder + L"settings.json";
  // Made when missing, appended to after.
  EXPECT_TRUE(AppendToFile(folder + L"own.log", store, "one\n"));
  EXPECT_TRUE(AppendToFile(folder + L"own.log", store, "two\n"));
  EXPECT_EQ(ts::ReadBytes(folder + L"own.log"), "one\ntwo\n");

  if (!ts::UnderWine()) GTEST_SKIP() << "Unix links are Wine's";
  ts::WriteBytes(folder + L"victim.txt", "victim");
  ASSERT_TRUE(ts::MakeUnixLink("victim.txt", folder + L"linked.log"));
  ASSERT_EQ(ts::ReadBytes(folder + L"linked.log"), "victim");
  ASSERT_TRUE(ts::MakeUnixLink("nowhere.txt", folder + L"dangling.log"));

  EXPECT_FALSE(AppendToFile(folder + L"linked.log", store, "line\n"));
  EXPECT_EQ(ts::ReadBytes(folder + L"victim.txt"), "victim");
  EXPECT_FALSE(AppendToFile(folder + L"dangling.log", store, "line\n"));
  EXPECT_EQ(::GetFileAttributesW((folder + L"nowhere.txt").c_str()), INVALID_FILE_ATTRIBUTES)
      << "a file was made at the end of the link";
  // Nor is the file at a link's end removed in the companion's stead.
  EXPECT_FALSE(RemoveCompanion(folder + L"linked.log", store));
  EXPECT_EQ(ts::ReadBytes(folder + L"victim.txt"), "victim");
  EXPECT_TRUE(RemoveCompanion(folder + L"own.log", store));
  EXPECT_EQ(::GetFileAttributesW((folder + L"own.log").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(RemoveCompanion(folder + L"own.log", store)) << "nothing there is removed";

  // Win32 would remove the file at its end.
  for (const wchar_t* link : {L"linked.log", L"dangling.log"})
    EXPECT_TRUE(ts::RemoveUnixLink(folder + link));
  EXPECT_EQ(ts::ReadBytes(folder + L"victim.txt"), "victim");
}

}  // namespace
}  // namespace tarnexa::platform
