// A companion (a backup, a lock, a log beside a file) is opened by its own
// final name only. Windows shows a symbolic link there as a reparse point;
// Wine shows a Unix one as the file at its end, which the companion's final
// path then names.
#include <windows.h>

#include <cstdio>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "files.h"
#include "port/port.h"
#include "seam_count.h"
#include "temp_dir.h"
#include "win32/unix_link.h"

namespace {

using mavrelon::port::AppendedFile;
using mavrelon::port::OpenCompanion;
using mavrelon::port::OpenCompanionToAppend;
using mavrelon::port::OpenedFile;
using mavrelon::port::PathState;
using mavrelon::port::RemoveCompanion;

TEST(Win32Companion, AUnixLinkAtTheNameIsRefused) {
  if (!testing_support::UnderWine()) GTEST_SKIP() << "Unix links are Wine's";
  testing_support::TempDir dir;
  const std::wstring folder = dir.path().wstring() + L"\\";
  testing_support::WriteBytes(folder + L"victim.txt", "victim");
  testing_support::WriteBytes(folder + L"settings.json", "{}");
  ASSERT_TRUE(testing_support::MakeUnixLink("victim.txt", folder + L"settings.json.undo"));
  // The link leads to the file: a plain open follows it.
  ASSERT_EQ(testing_support::ReadBytes(folder + L"settings.json.undo"), "victim");
  const OpenedFile principal((folder + L"settings.json").c_str());

  const OpenedFile linked = OpenCompanion((folder + L"settings.json.undo").c_str(), principal);
  EXPECT_EQ(linked.state(), PathState::kUnreachable);
  EXPECT_EQ(linked.stream(), nullptr);
  EXPECT_EQ(testing_support::ReadBytes(folder + L"victim.txt"), "victim");

  // Its own file, under its own name or any case of it, and the file the
  // link leads to, by that file's own name, are opened.
  testing_support::WriteBytes(folder + L"settings.json.lock", "");
  for (const wchar_t* name : {L"settings.json.lock", L"SETTINGS.JSON.LOCK", L"victim.txt"}) {
    EXPECT_EQ(OpenCompanion((folder + name).c_str(), principal).state(), PathState::kFile);
  }
  EXPECT_EQ(OpenCompanion((folder + L"missing.log").c_str(), principal).state(),
            PathState::kMissing);
  // Win32 would remove the file at its end.
  EXPECT_TRUE(testing_support::RemoveUnixLink(folder + L"settings.json.undo"));
  EXPECT_EQ(testing_support::ReadBytes(folder + L"victim.txt"), "victim");
}

// A Unix link at the name is not appended to, and one that leads nowhere
// gets no file made at its end; one put there after the check of a removal
// is not removed, nor is the file it leads to.
TEST(Win32Companion, AUnixLinkIsNotAppendedToOrRemoved) {
  if (!testing_support::UnderWine()) GTEST_SKIP() << "Unix links are Wine's";
  testing_support::TempDir dir;
  const std::wstring folder = dir.path().wstring() + L"\\";
  testing_support::WriteBytes(folder + L"victim.txt", "victim");
  testing_support::WriteBytes(folder + L"settings.json", "{}");
  const OpenedFile principal((folder + L"settings.json").c_str());
  ASSERT_TRUE(testing_support::MakeUnixLink("victim.txt", folder + L"linked.log"));
  ASSERT_TRUE(testing_support::MakeUnixLink("nowhere.txt", folder + L"dangling.log"));
  for (const wchar_t* name : {L"linked.log", L"dangling.log"}) {
    AppendedFile file = OpenCompanionToAppend((folder + name).c_str(), principal);
    EXPECT_FALSE(file.is_open());
    EXPECT_FALSE(file.Append("line\n"));
  }
  EXPECT_EQ(testing_support::ReadBytes(folder + L"victim.txt"), "victim");
  EXPECT_EQ(::GetFileAttributesW((folder + L"nowhere.txt").c_str()), INVALID_FILE_ATTRIBUTES)
      << "a file was made at the end of the link";

  testing_support::WriteBytes(folder + L"settings.json.undo", "backup");
  OpenedFile companion = OpenCompanion((folder + L"settings.json.undo").c_str(), principal);
  ASSERT_EQ(companion.state(), PathState::kFile);
  if (std::FILE* stream = companion.ReleaseStream()) std::fclose(stream);
  ASSERT_TRUE(::MoveFileW((folder + L"settings.json.undo").c_str(), (folder + L"aside").c_str()));
  ASSERT_TRUE(testing_support::MakeUnixLink("aside", folder + L"settings.json.undo"));
  EXPECT_FALSE(RemoveCompanion(std::move(companion)));
  EXPECT_EQ(testing_support::ReadBytes(folder + L"aside"), "backup");
  EXPECT_EQ(testing_support::ReadBytes(folder + L"settings.json.undo"), "backup")
      << "the link was removed";
  for (const wchar_t* link : {L"linked.log", L"dangling.log", L"settings.json.undo"})
    EXPECT_TRUE(testing_support::RemoveUnixLink(folder + link));
  EXPECT_EQ(testing_support::ReadBytes(folder + L"victim.txt"), "victim");
}

// Each step on the companion is one of the seam's operations: for an
// append, the open (twice for a new file: to open, then to make it), the
// look at what it opened and the write; for a removal, past the check, the
// open of the name, the look at what it opened and the deletion mark.
TEST(Win32Companion, EachStepIsAnOperationOfTheSeam) {
  testing_support::TempDir dir;
  const std::wstring folder = dir.path().wstring() + L"\\";
  testing_support::WriteBytes(folder + L"settings.json", "{}");
  const OpenedFile principal((folder + L"settings.json").c_str());
  const std::wstring log = folder + L"own.log";
  const auto append = [&] {
    AppendedFile file = OpenCompanionToAppend(log.c_str(), principal);
    EXPECT_TRUE(file.is_open() && file.Append("line\n") && file.Close());
  };
  EXPECT_EQ(port_tests::SeamOperations(append), 4u);
  EXPECT_EQ(port_tests::SeamOperations(append), 3u);
  EXPECT_EQ(testing_support::ReadBytes(log), "line\nline\n");
  const unsigned long check =
      port_tests::SeamOperations([&] { OpenCompanion(log.c_str(), principal); });
  EXPECT_EQ(port_tests::SeamOperations([&] {
              EXPECT_TRUE(RemoveCompanion(OpenCompanion(log.c_str(), principal)));
            }) - check,
            3u);
  EXPECT_EQ(::GetFileAttributesW(log.c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
