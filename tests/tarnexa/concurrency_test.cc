// Writers in threads of one process: the store's lock must exclude them from
// each other as it excludes processes.
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "concurrent_writers.h"
#include "files.h"
#include "tarnexa/platform.h"
#include "tarnexa_fixture.h"
#include "timed_lock.h"

namespace tarnexa_test {
namespace {

using ConcurrencyTest = TarnexaTest;

TEST_F(ConcurrencyTest, ThreadsLoseNoWrites) {
  constexpr int kIterations = 100;
  std::vector<std::string> failures(std::size(kAllWriterRoles));
  std::vector<std::thread> writers;
  for (std::size_t i = 0; i < failures.size(); ++i)
    writers.emplace_back(
        [&failures, i] { failures[i] = RunWriter(kAllWriterRoles[i], kIterations); });
  for (std::thread& writer : writers) writer.join();
  for (const std::string& failure : failures) EXPECT_EQ(failure, "");
  EXPECT_EQ(CheckFinalStore(kIterations), "");
}

// Another holder of the store's lock (here another handle of this process,
// which excludes as another process does) is waited for within the bound and
// no longer; one that lets go in time is followed.
TEST_F(ConcurrencyTest, AHeldLockIsWaitedForWithinTheBoundOnly) {
  using tarnexa::platform::ExclusiveLock;
  WriteStore("{}\n");
  const std::wstring store = testing_support::WidePath(StorePath());
  const std::wstring lock = store + L".lock";
  std::wstring error;
  auto held = ExclusiveLock::Acquire(lock, store, &error);
  ASSERT_NE(held, nullptr);

  const TimedLock refused = AcquireTimed(lock, store, 400);
  EXPECT_EQ(refused.lock, nullptr);
  EXPECT_EQ(refused.error, tarnexa::platform::HeldElsewhereText(400));
  EXPECT_GE(refused.waited_ms, 400);
  EXPECT_LT(refused.waited_ms, 3400);

  std::unique_ptr<ExclusiveLock> followed;
  std::thread waiter([&] {
    std::wstring why;
    followed = ExclusiveLock::Acquire(lock, store, &why, 20000);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  held.reset();
  waiter.join();
  EXPECT_NE(followed, nullptr);
  EXPECT_EQ(StoreBytes(), "{}\n");
}

}  // namespace
}  // namespace tarnexa_test
