// A host that loads the module for each job and frees it afterwards: every
// load of mavrelon.dll (and with it tarnexa.dll) must give back what it took
// when it is freed, so that the host can do this for as long as it runs.
#include <gtest/gtest.h>

#include <windows.h>

#include <psapi.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "files.h"
#include "shared_library.h"
#include "temp_dir.h"

namespace {

using ImportFn = int(const wchar_t*);

// What a cycle could leave behind in the process.
struct Usage {
  std::size_t working_set = 0;
  std::size_t heap_bytes = 0;  // the busy blocks of every heap
  std::size_t handles = 0;
  DWORD next_tls_index = 0;
};

std::size_t WorkingSet() {
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof counters;
  if (!::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters)) return 0;
  return counters.WorkingSetSize;
}

std::size_t HeapBytes() {
  HANDLE heaps[256];
  const DWORD count = ::GetProcessHeaps(256, heaps);
  std::size_t bytes = 0;
  for (DWORD i = 0; i < count && i < 256; ++i) {
    if (!::HeapLock(heaps[i])) continue;
    PROCESS_HEAP_ENTRY entry = {};
    while (::HeapWalk(heaps[i], &entry))
      if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) bytes += entry.cbData;
    ::HeapUnlock(heaps[i]);
  }
  return bytes;
}

// Counted one by one: Wine's GetProcessHandleCount does not change with them.
std::size_t OpenHandles() {
  std::size_t count = 0;
  for (std::uintptr_t value = 4; value < 0x20000; value += 4) {
    DWORD flags = 0;
    if (::GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++count;
  }
  return count;
}

DWORD NextTlsIndex() {
  const DWORD index = ::TlsAlloc();
  ::TlsFree(index);
  return index;
}

Usage Measure() {
  Usage usage;
  usage.working_set = WorkingSet();  // first: walking the heaps touches pages
  usage.heap_bytes = HeapBytes();
  usage.handles = OpenHandles();
  usage.next_tls_index = NextTlsIndex();
  return usage;
}

// Where the host loads the DLLs and imports; it always frees them on its
// own thread. kPoolThread: a thread of the host's pool, alive from the first
// cycle to the last, makes every load and import.
enum class Loader { kHostThread, kThreadThatEnds, kPoolThread };

struct LoadJob {
  const wchar_t* path = nullptr;
  std::unique_ptr<testing_support::SharedLibrary> module;
  int result = -1;
};

DWORD WINAPI LoadAndImport(LPVOID argument) {
  auto* job = static_cast<LoadJob*>(argument);
  job->module = std::make_unique<testing_support::SharedLibrary>(testing_support::ModulePath());
  auto* import = job->module->Get<ImportFn>("ImportFromXml");
  if (import != nullptr) job->result = import(job->path);
  return 0;
}

// One thread that runs the jobs it is handed, one at a time, until it is
// handed none.
class PoolThread {
 public:
  PoolThread() : thread_(::CreateThread(nullptr, 0, Run, this, 0, nullptr)) {}
  ~PoolThread() {
    Do(nullptr);
    ::WaitForSingleObject(thread_, INFINITE);
    ::CloseHandle(thread_);
    ::CloseHandle(handed_);
    ::CloseHandle(done_);
  }
  bool started() const { return thread_ != nullptr; }

  void Do(LoadJob* job) {
    job_ = job;
    ::SetEvent(handed_);
    if (job != nullptr) ::WaitForSingleObject(done_, INFINITE);
  }

 private:
  static DWORD WINAPI Run(LPVOID argument) {
    auto* pool = static_cast<PoolThread*>(argument);
    for (;;) {
      ::WaitForSingleObject(pool->handed_, INFINITE);
      if (pool->job_ == nullptr) return 0;
      LoadAndImport(pool->job_);
      ::SetEvent(pool->done_);
    }
  }

  HANDLE handed_ = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HANDLE done_ = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
  LoadJob* job_ = nullptr;
  HANDLE thread_;
};

class UnloadTest : public ::testing::TestWithParam<Loader> {
 protected:
  void SetUp() override {
    ::SetEnvironmentVariableW(L"TARNEXA_STORE", (dir_ / L"settings.json").wstring().c_str());
    ::SetEnvironmentVariableW(L"TARNEXA_LOG", (dir_ / L"QV_CONFIGD.log").wstring().c_str());
    // A value warning: the import reads and writes the store and logs a line.
    testing_support::WriteBytes(dir_ / L"config.xml",
                                "<quorvane_configuration><wan_optimization><enabled>1</enabled>"
                                "<support_ftp>2</support_ftp></wan_optimization>"
                                "</quorvane_configuration>");
    path_ = (dir_ / L"config.xml").wstring();
  }
  void TearDown() override {
    ::SetEnvironmentVariableW(L"TARNEXA_STORE", nullptr);
    ::SetEnvironmentVariableW(L"TARNEXA_LOG", nullptr);
  }

  // One job of the host: load, import, free.
  void Cycle() {
    LoadJob job;
    job.path = path_.c_str();
    if (GetParam() == Loader::kHostThread) {
      LoadAndImport(&job);
    } else if (GetParam() == Loader::kPoolThread) {
      ASSERT_TRUE(pool_.started());
      pool_.Do(&job);
    } else {
      const HANDLE thread = ::CreateThread(nullptr, 0, LoadAndImport, &job, 0, nullptr);
      ASSERT_NE(thread, nullptr);
      ::WaitForSingleObject(thread, INFINITE);
      ::CloseHandle(thread);
    }
    ASSERT_TRUE(job.module->loaded()) << job.module->error();
    EXPECT_EQ(job.result, 0);
    job.module.reset();
  }

  testing_support::TempDir dir_;
  std::wstring path_;
  PoolThread pool_;
};

// While the DLLs kept their runtime's state, a cycle cost 148 KiB of heap
// (each DLL's exception emergency pool), 79 KiB of working set, six handles
// and two TLS indexes, and the host aborted near the 540th load. What stays
// now is about 1 KiB of heap (winpthreads' record of the thread, in each
// DLL's copy) and no handle or index. A thread that called in and outlives
// the free keeps its record in each DLL's copy, with its two handles: four
// handles a cycle when a pool thread makes every call.
TEST_P(UnloadTest, EveryCycleGivesBackWhatItTook) {
  constexpr int kWarmUp = 100;
  constexpr int kCycles = 400;
  constexpr double kHeapBytesPerCycle = 8 * 1024;
  constexpr double kWorkingSetPerCycle = 16 * 1024;
  const double handles_per_cycle = GetParam() == Loader::kPoolThread ? 4.0 : 0.0;

  for (int i = 0; i < kWarmUp; ++i) ASSERT_NO_FATAL_FAILURE(Cycle());
  const Usage before = Measure();
  for (int i = 0; i < kCycles; ++i) ASSERT_NO_FATAL_FAILURE(Cycle());
  const Usage after = Measure();

  const auto per_cycle = [](std::size_t from, std::size_t to) {
    return to > from ? static_cast<double>(to - from) / kCycles : 0.0;
  };
  std::printf(
      "per cycle: %.0f heap bytes, %.0f working-set bytes, %.2f handles, %.2f TLS indexes\n",
      per_cycle(before.heap_bytes, after.heap_bytes),
      per_cycle(before.working_set, after.working_set), per_cycle(before.handles, after.handles),
      per_cycle(before.next_tls_index, after.next_tls_index));
  EXPECT_LE(per_cycle(before.heap_bytes, after.heap_bytes), kHeapBytesPerCycle);
  EXPECT_LE(per_cycle(before.working_set, after.working_set), kWorkingSetPerCycle);
  EXPECT_LE(after.handles, before.handles + 2 + handles_per_cycle * kCycles) << "handles left open";
  EXPECT_EQ(after.next_tls_index, before.next_tls_index) << "TLS indexes kept";
}

INSTANTIATE_TEST_SUITE_P(Loaders, UnloadTest,
                         ::testing::Values(Loader::kHostThread, Loader::kThreadThatEnds,
                                           Loader::kPoolThread),
                         [](const ::testing::TestParamInfo<Loader>& info) {
                           switch (info.param) {
                             case Loader::kHostThread: return std::string("OnTheHostThread");
                             case Loader::kThreadThatEnds:
                               return std::string("OnAThreadThatEndsBeforeTheFree");
                             case Loader::kPoolThread: break;
                           }
                           return std::string("OnAPoolThreadThatOutlivesTheFree");
                         });

}  // namespace
