// A companion (a backup, a lock, a log beside a file) is opened by its own
// final name only. Windows shows a symbolic link there as a reparse point;
// Wine shows a Unix one as the file at its end, which the companion's final
// path then names.
#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "files.h"
#include "port/port.h"
#include "temp_dir.h"
#include "win32/unix_link.h"

namespace {

using mavrelon::port::OpenCompanion;
using mavrelon::port::OpenedFile;
using mavrelon::port::PathState;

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

}  // namespace
