// The companion lock on Windows, under Wine: a Unix symbolic link at the lock
// file's name shows no reparse point and opens the file at its end; it is
// refused all the same, and no file is made where it leads.
#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "files.h"
#include "port/port.h"
#include "temp_dir.h"
#include "win32/unix_link.h"

namespace {

using mavrelon::port::CompanionLock;
using mavrelon::port::OpenedFile;

bool Exists(const std::wstring& path) {
  return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

TEST(Win32CompanionLock, AUnixLinkAtTheNameIsRefused) {
  if (!testing_support::UnderWine()) GTEST_SKIP() << "Unix links are Wine's";
  testing_support::TempDir dir;
  const std::wstring folder = dir.path().wstring() + L"\\";
  const std::wstring lock = folder + L"settings.json.lock";
  testing_support::WriteBytes(folder + L"victim.txt", "victim");
  testing_support::WriteBytes(folder + L"settings.json", "{}");
  const OpenedFile principal((folder + L"settings.json").c_str());
  for (const wchar_t* target : {L"victim.txt", L"made.txt"}) {
    SCOPED_TRACE(std::string(target, target + std::wcslen(target)));
    ASSERT_TRUE(
        testing_support::MakeUnixLink(std::string(target, target + std::wcslen(target)), lock));
    const CompanionLock taken = CompanionLock::Acquire(lock.c_str(), principal, 0);
    const DWORD why = ::GetLastError();
    EXPECT_FALSE(taken.held());
    EXPECT_EQ(why, static_cast<DWORD>(ERROR_CANT_ACCESS_FILE));
    EXPECT_FALSE(Exists(folder + L"made.txt"));
    EXPECT_EQ(testing_support::ReadBytes(folder + L"victim.txt"), "victim");
    ASSERT_TRUE(testing_support::RemoveUnixLink(lock));
  }
  // Its own file, new or there, is locked.
  EXPECT_TRUE(CompanionLock::Acquire(lock.c_str(), principal, 0).held());
  EXPECT_TRUE(Exists(lock));
  EXPECT_TRUE(CompanionLock::Acquire(lock.c_str(), principal, 0).held());
}

}  // namespace
