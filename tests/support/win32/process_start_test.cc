// The retried process start: which failures are tried again and how often,
// and that a real start and a real failure reach the caller through it as
// CreateProcessW gives them.
#include "win32/process_start.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "files.h"
#include "temp_dir.h"

namespace testing_support {
namespace {

// Four attempts 1 ms apart. The failure lists in the first test are sized to this: three transient
// errors still start on call 4, while four use up every attempt.
constexpr StartRetries kQuick{4, 1};

TEST(StartRetryingTest, TriesATransientFailureAgainAndAnyOtherNot) {
  struct Case {
    const char* name;
    std::vector<DWORD> failures;  // the errors of the first calls; the next call starts
    bool started;
    int tries;
    DWORD error;  // the last-error value after a start that did not happen
  };
  const Case cases[] = {
      {"starts at once", {}, true, 1, 0},
      {"two internal errors", {ERROR_INTERNAL_ERROR, ERROR_INTERNAL_ERROR}, true, 3, 0},
      {"starts at the last attempt", std::vector<DWORD>(3, ERROR_INTERNAL_ERROR), true, 4, 0},
      {"internal errors at every attempt", std::vector<DWORD>(4, ERROR_INTERNAL_ERROR), false, 4,
       ERROR_INTERNAL_ERROR},
      {"resources short", {ERROR_NOT_ENOUGH_MEMORY, ERROR_NO_SYSTEM_RESOURCES}, true, 3, 0},
      {"missing program", {ERROR_FILE_NOT_FOUND}, false, 1, ERROR_FILE_NOT_FOUND},
      {"missing folder", {ERROR_PATH_NOT_FOUND}, false, 1, ERROR_PATH_NOT_FOUND},
      {"not a program", {ERROR_BAD_EXE_FORMAT}, false, 1, ERROR_BAD_EXE_FORMAT},
      {"access denied", {ERROR_ACCESS_DENIED}, false, 1, ERROR_ACCESS_DENIED},
      {"internal error, then missing",
       {ERROR_INTERNAL_ERROR, ERROR_FILE_NOT_FOUND},
       false,
       2,
       ERROR_FILE_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t calls = 0;
    int tries = 0;
    const bool started = StartRetrying(
        [&] {
          // Serves the listed errors one per call, then succeeds. calls goes up on both branches,
          // so it counts every call and can be held against tries. With two errors listed, calls 1
          // and 2 fail, call 3 starts, and both counts are 3.
          if (calls < c.failures.size()) {
            ::SetLastError(c.failures[calls++]);
            return false;
          }
          ++calls;
          return true;
        },
        kQuick, &tries);
    // Read before the EXPECT macros run, since code in them may change the thread's last-error
    // value.
    const DWORD error = ::GetLastError();
    EXPECT_EQ(started, c.started);
    EXPECT_EQ(tries, c.tries);
    EXPECT_EQ(calls, static_cast<std::size_t>(tries));
    // A start that succeeds sets no error here, so the value left behind then means nothing and is
    // not compared.
    if (!c.started) {
      EXPECT_EQ(error, c.error);
    }
  }
}

TEST(StartRetryingTest, PausesBetweenAttempts) {
  // No pause follows the last attempt, so four attempts sleep 3 * 50 = 150 ms. Less one clock step
  // of 16 ms, at least 134 ms must show. There is no upper bound, because a busy machine may take
  // longer.
  const StartRetries retries{4, 50};
  const ULONGLONG before = ::GetTickCount64();
  int tries = 0;
  EXPECT_FALSE(StartRetrying(
      [] {
        ::SetLastError(ERROR_INTERNAL_ERROR);
        return false;
      },
      retries, &tries));
  const ULONGLONG elapsed = ::GetTickCount64() - before;
  EXPECT_EQ(tries, 4);
  // Three pauses; the clock ticks in steps of up to 16 ms.
  EXPECT_GE(elapsed, 3u * 50u - 16u);
}

// Started by the test below: ends with the status that the variable names.
constexpr char kExitVariable[] = "MAVRELON_START_CHILD_EXIT";

TEST(ProcessStartChild, ExitsWithTheGivenStatus) {
  const char* status = std::getenv(kExitVariable);
  if (status == nullptr) GTEST_SKIP() << "run by CreateProcessRetryingTest only";
  // Leaves without going back to gtest, whose own result would otherwise become the exit status in
  // place of the number asked for.
  std::_Exit(std::atoi(status));
}

// The quotes keep a path with spaces together as the first argument of the command line.
std::wstring Quoted(const std::wstring& path) { return L"\"" + path + L"\""; }

// Starts program (with command_line) and gives whether it started; fills
// *tries and *error.
bool Start(const std::wstring& program, const std::wstring& command_line, int* tries, DWORD* error,
           PROCESS_INFORMATION* process) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // The null environment makes the child inherit this process's variables, which is how
  // kExitVariable reaches it.
  const bool started = CreateProcessRetrying(program.c_str(), command_line, false, 0, nullptr,
                                             &startup, process, kQuick, tries);
  *error = ::GetLastError();
  return started;
}

TEST(CreateProcessRetryingTest, StartsAProgramOnceWithItsCommandLine) {
  // Windows paths run to at most 32767 characters, so this holds the longest one and its
  // terminator.
  wchar_t self[32768];
  ASSERT_NE(::GetModuleFileNameW(nullptr, self, 32768), 0u);
  ::SetEnvironmentVariableA(kExitVariable, "7");
  PROCESS_INFORMATION process{};
  int tries = 0;
  DWORD error = 0;
  const bool started =
      Start(self, Quoted(self) + L" --gtest_filter=ProcessStartChild.*", &tries, &error, &process);
  ::SetEnvironmentVariableA(kExitVariable, nullptr);
  // Checked only after the variable is cleared, because a failed ASSERT leaves the test at once
  // and would leave the variable set for later tests. The child keeps the copy it got when it was
  // created.
  ASSERT_TRUE(started) << "error " << error;
  EXPECT_EQ(tries, 1);
  EXPECT_EQ(::WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(::GetExitCodeProcess(process.hProcess, &code));
  // A 7 shows that the command line and the environment both arrived: the filter picked the child
  // test, and that test read the variable.
  EXPECT_EQ(code, 7u);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
}

TEST(CreateProcessRetryingTest, ARealFailureIsGivenAtOnce) {
  TempDir dir;
  // This file is found but holds no executable image, so the start fails on its contents and not
  // on its path.
  WriteBytes(dir / "text.exe", "not a program\r\n");
  struct Case {
    const char* name;
    std::wstring program;
  };
  const Case cases[] = {
      {"missing program", (dir / "absent.exe").wstring()},
      {"missing folder", (dir / "absent" / "tool.exe").wstring()},
      {"a text file", (dir / "text.exe").wstring()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PROCESS_INFORMATION process{};
    int tries = 0;
    DWORD error = 0;
    EXPECT_FALSE(Start(c.program, Quoted(c.program), &tries, &error, &process));
    EXPECT_EQ(tries, 1) << "error " << error;
    // Ties the errors that Windows or Wine really gives to the list in IsTransientStartError,
    // which the scripted cases above cannot do.
    EXPECT_FALSE(IsTransientStartError(error)) << "error " << error;
  }
}

}  // namespace
}  // namespace testing_support
