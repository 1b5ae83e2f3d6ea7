// The import and the export when memory runs out: every allocation that the
// module makes along one import and one export is made to fail in turn. The
// host's own allocations are not: the host is not under test, and it tells
// (through the fake's call observer) when it runs. Each time no exception
// reaches the caller, the result is 2 for the import and -1 for the export,
// the log session is closed, the host has every string back, the file is as
// it was, and nothing leaked.
//
// This program replaces the global allocation functions, so it is a program
// of its own. Over-aligned forms are left to the library: nothing in the
// module over-aligns, and they pair with deallocations of their own.
#include <atomic>
#include <cstdarg>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fake_host.h"
#include "fault_fixture.h"
#include "import/import_state.h"
#include "leak_check.h"
#include "mavrelon.h"
#include "text/convert.h"
#include "text/format.h"

namespace {

// -1: nothing armed. n >= 0: n more allocations succeed, the next one fails.
std::atomic<long> countdown{-1};
thread_local int inside_host = 0;

void* Allocate(std::size_t size) {
  if (inside_host == 0 && countdown.load() >= 0 && countdown.fetch_sub(1) == 0)
    throw std::bad_alloc();
  void* p = std::malloc(size != 0 ? size : 1);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

void* AllocateOrNull(std::size_t size) noexcept {
  try {
    return Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return AllocateOrNull(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return AllocateOrNull(size);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace faults {
namespace {

void TrackHostCalls(const char* /*function*/, bool entering) { inside_host += entering ? 1 : -1; }

struct Outcome {
  int result;
  bool failed;  // the armed allocation was reached
};

// Runs call with the module's nth allocation (from 0) failing.
template <typename Call>
Outcome FailingAllocation(long n, Call call) {
  fake_host::SetCallObserver(TrackHostCalls);
  countdown.store(n);
  const int result = call();
  const bool failed = countdown.exchange(-1) < 0;
  fake_host::SetCallObserver(nullptr);
  return {result, failed};
}

class OutOfMemory : public FaultTest {
 protected:
  void SetUp() override {
    FaultTest::SetUp();
    if (!CanFindLeaks())
      std::printf("(no LeakSanitizer in this build: leaks are not looked for)\n");
  }
};

TEST_F(OutOfMemory, AtEveryAllocationOfAnImport) {
  Write(kHostFile);
  // One import in full first: what the module makes once for good (its path
  // patterns) is then made, and this is what a whole import stores.
  const std::wstring path = Path();  // made before any allocation is armed
  ASSERT_EQ(ImportFromXml(path.c_str()), 0);
  const std::vector<fake_host::Settings> stored = fake_host::SetCalls();
  ASSERT_FALSE(stored.empty());

  for (long n = 0;; ++n) {
    fake_host::Reset();
    mavrelon::ResetImportState();
    const Outcome run = FailingAllocation(n, [&] { return ImportFromXml(path.c_str()); });
    if (!run.failed) {
      ASSERT_GT(n, 0) << "the replaced allocation functions saw no allocation";
      EXPECT_EQ(run.result, 0);
      EXPECT_EQ(fake_host::SetCalls(), stored);
      RecordProperty("allocations", static_cast<int>(n));
      break;
    }
    SCOPED_TRACE("allocation " + std::to_string(n) + " failed");
    EXPECT_EQ(run.result, 2);
    ExpectNothingLeftOpen();
    EXPECT_EQ(Read(), kHostFile);
    EXPECT_FALSE(LeaksFound());
    if (HasFailure()) break;  // the first allocation that goes wrong is the one to see
  }
}

TEST_F(OutOfMemory, AtEveryAllocationOfAnExport) {
  Write(kHostFile);
  const std::wstring path = Path();
  ASSERT_EQ(ExportToXml(path.c_str()), 0);
  const std::string exported = Read();

  for (long n = 0;; ++n) {
    Write(kHostFile);
    fake_host::Reset();
    const Outcome run = FailingAllocation(n, [&] { return ExportToXml(path.c_str()); });
    if (!run.failed) {
      ASSERT_GT(n, 0) << "the replaced allocation functions saw no allocation";
      EXPECT_EQ(run.result, 0);
      EXPECT_EQ(Read(), exported);
      RecordProperty("allocations", static_cast<int>(n));
      break;
    }
    SCOPED_TRACE("allocation " + std::to_string(n) + " failed");
    EXPECT_EQ(run.result, -1);
    EXPECT_EQ(Read(), kHostFile);
    EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"quorvane.xml"})
        << "a temporary file was left";
    EXPECT_EQ(fake_host::FreeCalls(), 1);
    ExpectNothingLeftOpen();
    EXPECT_FALSE(LeaksFound());
    if (HasFailure()) break;
  }
}

std::wstring FormatWideOf(const wchar_t* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::wstring text = mavrelon::FormatWide(format, args);
  va_end(args);
  return text;
}

// The text utilities keep the module's one rule for memory: what cannot be
// allocated throws. A null format is refused before anything is allocated.
TEST(TextWhenMemoryRunsOut, ConversionsThrowAndANullFormatTakesNothing) {
  countdown.store(0);
  EXPECT_THROW(mavrelon::WideToUtf8(L"name"), std::bad_alloc);
  countdown.store(0);
  EXPECT_THROW(mavrelon::Utf8ToWide("name"), std::bad_alloc);
  countdown.store(0);
  EXPECT_THROW(mavrelon::Utf8ToWide(nullptr), std::bad_alloc);

  countdown.store(0);
  std::wstring formatted[2];
  EXPECT_NO_THROW(formatted[0] = FormatWideOf(nullptr));
  EXPECT_NO_THROW(formatted[1] = mavrelon::FormatWideInto(nullptr));
  EXPECT_EQ(countdown.exchange(-1), 0) << "a null format took memory";
  EXPECT_EQ(formatted[0], L"");
  EXPECT_EQ(formatted[1], L"");
}

}  // namespace
}  // namespace faults
