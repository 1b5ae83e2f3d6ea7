// The writers' lock against holders that are not this module's writers:
// anyone who may read a file can take a lock on it, and a writer must neither
// wait for them without end nor go on without the lock.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>

#include "files.h"
#include "port/port.h"
#include "posix/lock_holder.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
namespace ts = testing_support;
using mavrelon::port::LockHeldErrorValue;
using mavrelon::port::OpenedFile;
using mavrelon::port::PathState;
using Clock = std::chrono::steady_clock;

constexpr int kOtherUser = 65534;
constexpr unsigned kBoundMs = 400;

struct Holder {
  const char* name;
  ts::LockHolder::Kind kind;
  bool other_user;  // one who may only read the file
};

// Each holder keeps the writer out for the bound and no longer; the writer
// then holds nothing, read nothing and says why, and the file is as it was.
TEST(WritersLock, AHolderElsewhereIsWaitedForWithinTheBoundOnly) {
  const Holder holders[] = {
      {"another process, exclusive", ts::LockHolder::Kind::kExclusive, false},
      {"another process, shared", ts::LockHolder::Kind::kShared, false},
      {"another user, exclusive", ts::LockHolder::Kind::kExclusive, true},
      {"another user, shared", ts::LockHolder::Kind::kShared, true},
  };
  for (const Holder& holder : holders) {
    SCOPED_TRACE(holder.name);
    if (holder.other_user && ::geteuid() != 0) continue;  // needs a privileged test
    ts::TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    const fs::path target = dir / "host.xml";
    ts::WriteBytes(target, "<root/>\n");
    ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
    ts::LockHolder held(target, holder.kind, holder.other_user ? kOtherUser : -1);
    ASSERT_TRUE(held.Holding());

    const Clock::time_point start = Clock::now();
    const OpenedFile writer = OpenedFile::ForWriting(ts::WidePath(target).c_str(), kBoundMs);
    const std::uint32_t why = mavrelon::port::LastErrorValue();
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    EXPECT_FALSE(writer.locked());
    EXPECT_EQ(writer.state(), PathState::kUnreachable);
    EXPECT_EQ(writer.stream(), nullptr);
    EXPECT_EQ(why, LockHeldErrorValue());
    EXPECT_GE(waited, static_cast<long long>(kBoundMs));
    EXPECT_LT(waited, static_cast<long long>(kBoundMs) + 3000);
    EXPECT_EQ(ts::ReadBytes(target), "<root/>\n");
  }
}

// A holder that lets go within the bound is followed, not refused.
TEST(WritersLock, AHolderThatLetsGoInTimeIsFollowed) {
  ts::TempDir dir;
  const fs::path target = dir / "host.xml";
  ts::WriteBytes(target, "<root/>\n");
  ts::LockHolder held(target, ts::LockHolder::Kind::kExclusive);
  ASSERT_TRUE(held.Holding());
  OpenedFile writer;
  std::thread waiting(
      [&] { writer = OpenedFile::ForWriting(ts::WidePath(target).c_str(), 20000); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  held.Release();
  waiting.join();
  EXPECT_TRUE(writer.locked());
  ASSERT_NE(writer.stream(), nullptr);
}

}  // namespace
