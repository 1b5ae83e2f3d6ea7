// One store, two names: a symbolic link to the store and the store itself
// must be guarded by one lock, or their writers lose each other's writes.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "posix/lock_holder.h"
#include "tarnexa/locations.h"
#include "tarnexa/platform.h"
#include "tarnexa_admin.h"
#include "tarnexa_fixture.h"
#include "timed_lock.h"

namespace tarnexa_test {
namespace {

using tarnexa::platform::ExclusiveLock;
using testing_support::LockHolder;
using testing_support::WidePath;

using StoreLockTest = TarnexaTest;

constexpr int kOtherUser = 65534;

// Whether kOtherUser can open path and take its lock now (flock(1)'s exit
// status 0).
bool OtherUserCanLock(const fs::path& path) {
  const pid_t child = ::fork();
  if (child == 0) {
    const int quiet = ::open("/dev/null", O_WRONLY);  // flock's own complaint
    if (quiet >= 0) ::dup2(quiet, 2);
    ::execl("/usr/bin/setpriv", "setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
            "/usr/bin/flock", "-n", path.c_str(), "/bin/true", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(StoreLockTest, ALinkAndItsTargetShareOneLock) {
  fs::create_directories(StoreFolder());
  fs::create_directory(dir_ / "links");
  fs::create_symlink(StorePath(), dir_ / "links" / "store.json");
  const std::wstring lock = WidePath(StorePath()) + L".lock";
  EXPECT_EQ(tarnexa::LockPathFor(WidePath(dir_ / "links" / "store.json")), lock);
  EXPECT_EQ(tarnexa::LockPathFor(WidePath(StorePath())), lock);  // before the store exists

  // A new store is never made through a link, so the transaction through
  // one needs the store there.
  WriteStore("{}\n");
  SetVariable("TARNEXA_STORE", dir_ / "links" / "store.json");
  tarnexa_store_transaction* through_link = tarnexa_begin_store_transaction();
  ASSERT_NE(through_link, nullptr);
  SetVariable("TARNEXA_STORE", StorePath());
  std::atomic<bool> locked{false};
  std::thread other([&locked] {
    tarnexa_store_transaction* direct = tarnexa_begin_store_transaction();
    locked = direct != nullptr;
    tarnexa_end_store_transaction(direct);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(locked) << "the target's lock was taken while the link's was held";
  tarnexa_end_store_transaction(through_link);
  other.join();
  EXPECT_TRUE(locked);
}

TEST_F(StoreLockTest, AResultEqualToTheStoreIsNotWritten) {
  ASSERT_EQ(Set({0, L"/db", 1, 2}), 1);
  const fs::path copy = dir_ / "copy.json";
  const fs::path second_name = dir_ / "second_name";
  fs::create_hard_link(StorePath(), second_name);  // a replacement would split it
  tarnexa_store_transaction* transaction = tarnexa_begin_store_transaction();
  ASSERT_NE(transaction, nullptr);
  ASSERT_EQ(tarnexa_copy_store_to(transaction, WidePath(copy).c_str()), 1);
  EXPECT_EQ(tarnexa_replace_store_from(transaction, WidePath(copy).c_str()), 2);
  tarnexa_end_store_transaction(transaction);
  EXPECT_TRUE(fs::equivalent(StorePath(), second_name));
}

// Whoever holds the lock file's lock, and however, a writer of the store waits
// for the bound and no longer, and says why.
TEST_F(StoreLockTest, AHolderElsewhereIsWaitedForWithinTheBoundOnly) {
  struct Holder {
    const char* name;
    LockHolder::Kind kind;
    bool other_user;
  };
  const Holder holders[] = {
      {"another process, exclusive", LockHolder::Kind::kExclusive, false},
      {"another process, shared", LockHolder::Kind::kShared, false},
      {"another user, who opened it while others could", LockHolder::Kind::kShared, true},
  };
  WriteStore("{}\n");
  ::chmod(dir_.path().c_str(), 0755);
  ::chmod(StoreFolder().c_str(), 0755);
  const fs::path lock = StorePath().string() + ".lock";
  for (const Holder& holder : holders) {
    SCOPED_TRACE(holder.name);
    if (holder.other_user && ::geteuid() != 0) continue;  // needs a privileged test
    testing_support::WriteBytes(lock, "");
    ASSERT_EQ(::chmod(lock.c_str(), 0644), 0);
    LockHolder held(lock, holder.kind, holder.other_user ? kOtherUser : -1);
    ASSERT_TRUE(held.Holding());
    const TimedLock refused = AcquireTimed(WidePath(lock), WidePath(StorePath()), 400);
    EXPECT_EQ(refused.lock, nullptr);
    EXPECT_NE(refused.error.find(L"another process holds the lock"), std::wstring::npos);
    EXPECT_GE(refused.waited_ms, 400);
    EXPECT_LT(refused.waited_ms, 3400);
    EXPECT_EQ(StoreBytes(), "{}\n");
  }
}

// Anyone who may open the lock file may hold its lock, so only those who may
// write the store may open it: a new one is its owner's whatever the umask,
// one left open to others loses their bits once a writer has taken it, and a
// class that may write the store (here the group) keeps its own.
TEST_F(StoreLockTest, TheLockFileOpensOnlyToTheStoresWriters) {
  WriteStore("{}\n");
  ::chmod(dir_.path().c_str(), 0755);
  ::chmod(StoreFolder().c_str(), 0755);
  const fs::path lock = StorePath().string() + ".lock";
  struct Case {
    const char* name;
    mode_t store;
    int lock;  // -1: no lock file yet
    mode_t after;
  };
  const Case cases[] = {
      {"made by the writer", 0644, -1, 0600},
      {"left readable by all", 0644, 0644, 0600},
      {"left open to all, the store's group writes it", 0660, 0666, 0660},
      {"the store's group writes it", 0664, 0660, 0660},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(lock);
    ASSERT_EQ(::chmod(StorePath().c_str(), c.store), 0);
    if (c.lock >= 0) {
      testing_support::WriteBytes(lock, "");
      ASSERT_EQ(::chmod(lock.c_str(), static_cast<mode_t>(c.lock)), 0);
      if (::geteuid() == 0 && (c.lock & 04) != 0) {
        ASSERT_TRUE(OtherUserCanLock(lock));  // the fixture shows the fault
      }
    }
    const mode_t mask = ::umask(0);
    std::wstring error;
    auto taken = ExclusiveLock::Acquire(WidePath(lock), WidePath(StorePath()), &error, 400);
    ::umask(mask);
    ASSERT_NE(taken, nullptr);
    taken.reset();
    struct stat info;
    ASSERT_EQ(::stat(lock.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, c.after);
    if (::geteuid() == 0) {
      EXPECT_FALSE(OtherUserCanLock(lock));
    }
  }
}

}  // namespace
}  // namespace tarnexa_test
