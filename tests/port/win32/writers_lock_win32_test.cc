// The writers' mutex against holders that are not this module's writers of
// the file: another process that keeps it, one that ended holding it, and an
// object of another type under its name. A writer neither waits for them
// without end nor goes on without the lock.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>

#include "port/port.h"
#include "port/win32/opened_file.h"
#include "temp_dir.h"

namespace {

using mavrelon::port::LockHeldErrorValue;
using mavrelon::port::OpenedFile;
using mavrelon::port::PathState;
using Clock = std::chrono::steady_clock;

constexpr unsigned kBoundMs = 400;

bool WriteFile(const std::wstring& path, const char* bytes) {
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok =
      ::WriteFile(file, bytes, static_cast<DWORD>(std::strlen(bytes)), &written, nullptr) != 0;
  ::CloseHandle(file);
  return ok;
}

bool Exists(const std::wstring& path) {
  return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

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

// Run by the parent test only: holds the lock until it is ended.
TEST(Win32LockHolderChild, HoldsTheLockUntilEnded) {
  wchar_t path[1024];
  const DWORD length = ::GetEnvironmentVariableW(L"MAVRELON_LOCK_HOLDER", path, 1024);
  if (length == 0 || length >= 1024) GTEST_SKIP() << "run by the parent test only";
  const std::wstring target(path);
  const OpenedFile writer = OpenedFile::ForWriting(target.c_str());
  ASSERT_TRUE(writer.locked());
  ASSERT_TRUE(WriteFile(target + L".held", "held"));
  ::Sleep(60000);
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
  wchar_t program[32768];
  ASSERT_NE(::GetModuleFileNameW(nullptr, program, 32768), 0u);
  std::wstring command = L"\"" + std::wstring(program) +
                         L"\" --gtest_filter=Win32LockHolderChild.HoldsTheLockUntilEnded";
  ::SetEnvironmentVariableW(L"MAVRELON_LOCK_HOLDER", target.c_str());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  ASSERT_TRUE(::CreateProcessW(program, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &child));
  ::SetEnvironmentVariableW(L"MAVRELON_LOCK_HOLDER", nullptr);
  for (int poll = 0; poll < 3000 && !Exists(target + L".held"); ++poll) ::Sleep(10);
  ASSERT_TRUE(Exists(target + L".held"));

  const Refusal refused = TryToWrite(target);
  EXPECT_FALSE(refused.locked);
  EXPECT_EQ(refused.state, PathState::kUnreachable);
  EXPECT_EQ(refused.error, LockHeldErrorValue());
  // The system's wait rounds to its timer's ticks.
  EXPECT_GE(refused.waited_ms, static_cast<long long>(kBoundMs) - 20);
  EXPECT_LT(refused.waited_ms, static_cast<long long>(kBoundMs) + 3000);

  ::TerminateProcess(child.hProcess, 3);
  ::WaitForSingleObject(child.hProcess, INFINITE);
  ::CloseHandle(child.hThread);
  ::CloseHandle(child.hProcess);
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
