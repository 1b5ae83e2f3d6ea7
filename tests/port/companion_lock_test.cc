// The lock on a companion lock file: one holder at a time, in this thread or
// another, waited for within its bound only, given back when its object goes;
// each attempt at it passes the fault seam.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <thread>
#include <utility>

#include "files.h"
#include "port/fault_seam.h"
#include "port/port.h"
#include "seam_count.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
namespace seam = mavrelon::port::fault_seam;
namespace ts = testing_support;
using mavrelon::port::CompanionLock;
using mavrelon::port::LastErrorValue;
using mavrelon::port::LockHeldErrorValue;
using mavrelon::port::OpenedFile;
using Clock = std::chrono::steady_clock;

class CompanionLockTest : public ::testing::Test {
 protected:
  void SetUp() override { ts::WriteBytes(dir_ / "settings.json", "{}\n"); }
  CompanionLock Acquire(unsigned wait_ms) const {
    const OpenedFile principal(ts::WidePath(dir_ / "settings.json").c_str());
    return CompanionLock::Acquire(ts::WidePath(lock()).c_str(), principal, wait_ms);
  }
  fs::path lock() const { return dir_ / "settings.json.lock"; }

  ts::TempDir dir_;
};

long long MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

TEST_F(CompanionLockTest, OneHolderAtATimeAndTheLockGoesWithItsObject) {
  CompanionLock first = Acquire(0);
  ASSERT_TRUE(first.held());
  EXPECT_TRUE(fs::is_regular_file(lock()));
  EXPECT_EQ(ts::ReadBytes(lock()), "");

  const Clock::time_point start = Clock::now();
  const CompanionLock second = Acquire(300);
  const std::uint32_t why = LastErrorValue();
  const long long waited = MillisecondsSince(start);
  EXPECT_FALSE(second.held());
  EXPECT_EQ(why, LockHeldErrorValue());
  EXPECT_GE(waited, 300);
  EXPECT_LT(waited, 3300);

  CompanionLock moved = std::move(first);
  EXPECT_FALSE(first.held());  // NOLINT(bugprone-use-after-move)
  EXPECT_TRUE(moved.held());
  EXPECT_FALSE(Acquire(0).held()) << "the move let the lock go";
  moved = CompanionLock();
  EXPECT_FALSE(moved.held());
  EXPECT_TRUE(Acquire(0).held()) << "the assignment kept the lock";
}

TEST_F(CompanionLockTest, AHolderThatLetsGoInTimeIsFollowed) {
  CompanionLock held = Acquire(0);
  ASSERT_TRUE(held.held());
  std::thread releaser([&held] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    held = CompanionLock();
  });
  const Clock::time_point start = Clock::now();
  const CompanionLock next = Acquire(10000);
  const long long waited = MillisecondsSince(start);
  releaser.join();
  EXPECT_TRUE(next.held());
  EXPECT_GE(waited, 150);
  EXPECT_LT(waited, 5000);
}

// Every attempt while another holds the lock is an operation of the seam, so
// a longer wait makes more of them; the one attempt of a wait of 0 failed
// says the seam's error, not that the lock is held.
TEST_F(CompanionLockTest, EachAttemptPassesTheSeam) {
  const CompanionLock holder = Acquire(0);
  ASSERT_TRUE(holder.held());
  const OpenedFile principal(ts::WidePath(dir_ / "settings.json").c_str());
  const std::wstring path = ts::WidePath(lock());
  const auto operations = [&](unsigned wait_ms) {
    return port_tests::SeamOperations(
        [&] { EXPECT_FALSE(CompanionLock::Acquire(path.c_str(), principal, wait_ms).held()); });
  };
  const unsigned long at_once = operations(0);
  const unsigned long waiting = operations(300);
  EXPECT_GT(waiting, at_once + 5);

  seam::Arm(at_once, seam::Fault::kIoError);
  const CompanionLock failed = CompanionLock::Acquire(path.c_str(), principal, 0);
  const std::uint32_t why = LastErrorValue();
  seam::Disarm();
  EXPECT_TRUE(seam::Reached());
  EXPECT_FALSE(failed.held());
  EXPECT_EQ(why, seam::ErrorValueOf(seam::Fault::kIoError));
}

// Whichever operation fails, with the lock file there or not, the caller
// holds nothing and has nothing left held: the next writer takes the lock at
// once.
TEST_F(CompanionLockTest, AFailedOperationLeavesNothingHeld) {
  for (const bool there : {false, true}) {
    SCOPED_TRACE(there ? "lock file there" : "no lock file");
    unsigned long nth = 1;
    for (; nth < 1000; ++nth) {
      if (there)
        ts::WriteBytes(lock(), "");
      else
        fs::remove(lock());
      const OpenedFile principal(ts::WidePath(dir_ / "settings.json").c_str());
      seam::Arm(nth, seam::Fault::kDiskFull);
      CompanionLock lock = CompanionLock::Acquire(ts::WidePath(this->lock()).c_str(), principal, 0);
      seam::Disarm();
      if (!seam::Reached()) {
        EXPECT_TRUE(lock.held());
        break;
      }
      if (lock.held()) {
        EXPECT_FALSE(Acquire(0).held()) << "operation " << nth << ": held but not exclusive";
        continue;
      }
      EXPECT_TRUE(Acquire(0).held()) << "operation " << nth << " left the lock held";
    }
    EXPECT_GT(nth, 2u);
  }
}

}  // namespace
