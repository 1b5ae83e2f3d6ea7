// The writers' mutex against holders that are not this module's writers of
// the file: another process that keeps it, one that ended holding it, and an
// object of another type under its name. A writer neither waits for them
// without end nor goes on without the lock.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "port/port.h"
#include "port/win32/opened_file.h"
#include "system_files.h"
#include "temp_dir.h"
#include "win32/test_child.h"

namespace {

using mavrelon::port::LockHeldErrorValue;
using mavrelon::port::OpenedFile;
using mavrelon::port::PathState;
using Clock = std::chrono::steady_clock;
using port_win32_test::WriteFile;

constexpr unsigned kBoundMs = 400;

// The name that every writer of the file gives its mutex.
std::wstring MutexName(const std::wstring& path) {
  const OpenedFile file(path.c_str());
  const mavrelon::port::FileId& id = file.impl()->id;
  std::wstring name = L"Global\\mavrelon-writer-";
  for (const DWORD part : {id.volume, id.high, id.low})
    for (int shift = 28; shift >= 0; shift -= 4) name += L"0123456789abcdef"[(part >> shift) & 15];
  return name;
}

struct Refusal {
  bool locked;
  PathState state;
  DWORD error;
  long long waited_ms;
};

Refusal TryToWrite(const std::wstring& path) {
  ::SetLastError(0);
  const Clock::time_point start = Clock::now();
  const OpenedFile writer = OpenedFile::ForWriting(path.c_str(), kBoundMs);
  const DWORD error = ::GetLastError();
  return {writer.locked(), writer.state(), error,
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count()};
}

constexpr wchar_t kHolderVariable[] = L"MAVRELON_LOCK_HOLDER";

// Run by the parent test only: holds the lock until it is ended.
TEST(Win32LockHolderChild, HoldsTheLockUntilEnded) {
  const std::wstring target = testing_support::PathFromParent(kHolderVariable);
  if (target.empty()) GTEST_SKIP() << "run by the parent test only";
  const OpenedFile writer = OpenedFile::ForWriting(target.c_str());
  ASSERT_TRUE(writer.locked());
  ASSERT_TRUE(testing_support::SayHeld(target));
  testing_support::HoldUntilEnded();
}

class Win32WritersLockTest : public ::testing::Test {
 protected:
  std::wstring Path(const wchar_t* name) const { return dir_.path().wstring() + L"\\" + name; }
  testing_support::TempDir dir_;
};

// Another process holds the lock: the writer gives up after the bound. Once
// that process has ended without letting go, the mutex is abandoned, and the
// next writer takes it.
TEST_F(Win32WritersLockTest, AnotherProcessIsWaitedForWithinTheBoundAndAnAbandonedLockTaken) {
  const std::wstring target = Path(L"config.xml");
  ASSERT_TRUE(WriteFile(target, "old"));
  testing_support::TestChild child(L"Win32LockHolderChild.HoldsTheLockUntilEnded", kHolderVariable,
                                   target);
  ASSERT_TRUE(child.started()) << "error " << child.start_error();
  ASSERT_TRUE(child.WaitForFile(target + L".held"));

  const Refusal refused = TryToWrite(target);
  EXPECT_FALSE(refused.locked);
  EXPECT_EQ(refused.state, PathState::kUnreachable);
  EXPECT_EQ(refused.error, LockHeldErrorValue());
  // The system's wait rounds to its timer's ticks.
  EXPECT_GE(refused.waited_ms, static_cast<long long>(kBoundMs) - 20);
  EXPECT_LT(refused.waited_ms, static_cast<long long>(kBoundMs) + 3000);

  child.Kill();
  const OpenedFile after = OpenedFile::ForWriting(target.c_str(), kBoundMs);
  EXPECT_TRUE(after.locked());
  EXPECT_EQ(after.state(), PathState::kFile);
}

// An event made under the mutex's name first: no writer may go on as if it
// held the lock.
TEST_F(Win32WritersLockTest, AnObjectOfAnotherTypeUnderItsNameIsRefused) {
  const std::wstring target = Path(L"config.xml");
  ASSERT_TRUE(WriteFile(target, "old"));
  HANDLE squatter = ::CreateEventW(nullptr, TRUE, FALSE, MutexName(target).c_str());
  ASSERT_NE(squatter, nullptr);
  const Refusal refused = TryToWrite(target);
  EXPECT_FALSE(refused.locked);
  EXPECT_EQ(refused.state, PathState::kUnreachable);
  EXPECT_EQ(refused.error, LockHeldErrorValue());
  EXPECT_LT(refused.waited_ms, static_cast<long long>(kBoundMs) + 3000);
  ::CloseHandle(squatter);
  EXPECT_TRUE(OpenedFile::ForWriting(target.c_str(), kBoundMs).locked());
}

}  // namespace
