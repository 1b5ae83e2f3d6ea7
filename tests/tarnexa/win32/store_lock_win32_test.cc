// The store's lock held by another process (LockFileEx on the lock file):
// a writer gives up after the bound and says why, and once that process has
// ended, the next writer has the lock.
#include <windows.h>

#include <string>

#include "files.h"
#include "tarnexa/platform.h"
#include "tarnexa_fixture.h"
#include "timed_lock.h"
#include "win32/test_child.h"

namespace tarnexa_test {
namespace {

using tarnexa::platform::ExclusiveLock;

constexpr wchar_t kHolderVariable[] = L"MAVRELON_STORE_LOCK_HOLDER";

// Run by the parent test only: locks the file named by the variable, says
// so with a file beside it, and holds the lock until it is ended.
TEST(Win32StoreLockHolderChild, HoldsTheLockUntilEnded) {
  const std::wstring path = testing_support::PathFromParent(kHolderVariable);
  if (path.empty()) GTEST_SKIP() << "run by the parent test only";
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  OVERLAPPED whole = {};
  ASSERT_TRUE(::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole));
  testing_support::SayHeld(path);
  testing_support::HoldUntilEnded();
}

using Win32StoreLockTest = TarnexaTest;

TEST_F(Win32StoreLockTest, AnotherProcessIsWaitedForWithinTheBoundOnly) {
  WriteStore("{}\n");
  const std::wstring store = testing_support::WidePath(StorePath());
  const std::wstring lock = store + L".lock";
  testing_support::TestChild child(L"Win32StoreLockHolderChild.HoldsTheLockUntilEnded",
                                   kHolderVariable, lock);
  ASSERT_TRUE(child.started()) << "error " << child.start_error();
  ASSERT_TRUE(child.WaitForFile(lock + L".held"));

  const TimedLock refused = AcquireTimed(lock, store, 400);
  EXPECT_EQ(refused.lock, nullptr);
  EXPECT_EQ(refused.error, tarnexa::platform::HeldElsewhereText(400));
  EXPECT_GE(refused.waited_ms, 400);
  EXPECT_LT(refused.waited_ms, 3400);

  child.Kill();
  std::wstring error;
  EXPECT_NE(ExclusiveLock::Acquire(lock, store, &error, 5000), nullptr);
  EXPECT_EQ(StoreBytes(), "{}\n");
}

}  // namespace
}  // namespace tarnexa_test
