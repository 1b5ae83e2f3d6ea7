// The store's lock held by another process (LockFileEx on the lock file):
// a writer gives up after the bound and says why, and once that process has
// ended, the next writer has the lock.
#include <windows.h>

#include <chrono>
#include <string>

#include "files.h"
#include "tarnexa/platform.h"
#include "tarnexa_fixture.h"

namespace tarnexa_test {
namespace {

using tarnexa::platform::ExclusiveLock;

bool Exists(const std::wstring& path) {
  return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Run by the parent test only: locks the file named by the variable, says
// so with a file beside it, and holds the lock until it is ended.
TEST(Win32StoreLockHolderChild, HoldsTheLockUntilEnded) {
  wchar_t path[1024];
  const DWORD length = ::GetEnvironmentVariableW(L"MAVRELON_STORE_LOCK_HOLDER", path, 1024);
  if (length == 0 || length >= 1024) GTEST_SKIP() << "run by the parent test only";
  HANDLE file = ::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  OVERLAPPED whole = {};
  ASSERT_TRUE(::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole));
  testing_support::WriteBytes(std::wstring(path) + L".held", "held");
  ::Sleep(60000);
}

using Win32StoreLockTest = TarnexaTest;

TEST_F(Win32StoreLockTest, AnotherProcessIsWaitedForWithinTheBoundOnly) {
  WriteStore("{}\n");
  const std::wstring store = testing_support::WidePath(StorePath());
  const std::wstring lock = store + L".lock";
  wchar_t program[32768];
  ASSERT_NE(::GetModuleFileNameW(nullptr, program, 32768), 0u);
  std::wstring command = L"\"" + std::wstring(program) +
                         L"\" --gtest_filter=Win32StoreLockHolderChild.HoldsTheLockUntilEnded";
  ::SetEnvironmentVariableW(L"MAVRELON_STORE_LOCK_HOLDER", lock.c_str());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  ASSERT_TRUE(::CreateProcessW(program, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &child));
  ::SetEnvironmentVariableW(L"MAVRELON_STORE_LOCK_HOLDER", nullptr);
  for (int poll = 0; poll < 3000 && !Exists(lock + L".held"); ++poll) ::Sleep(10);
  ASSERT_TRUE(Exists(lock + L".held"));

  std::wstring error;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ExclusiveLock::Acquire(lock, store, &error, 400), nullptr);
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now() - start)
                          .count();
  EXPECT_EQ(error, tarnexa::platform::HeldElsewhereText(400));
  EXPECT_GE(waited, 400);
  EXPECT_LT(waited, 3400);

  ::TerminateProcess(child.hProcess, 3);
  ::WaitForSingleObject(child.hProcess, INFINITE);
  ::CloseHandle(child.hThread);
  ::CloseHandle(child.hProcess);
  EXPECT_NE(ExclusiveLock::Acquire(lock, store, &error, 5000), nullptr);
  EXPECT_EQ(StoreBytes(), "{}\n");
}

}  // namespace
}  // namespace tarnexa_test
