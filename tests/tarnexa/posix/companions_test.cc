// The stand-in's own writes (a module's store change and log line) meet the
// store's companions as the tool does: a link planted at the lock's or the
// log's name is not followed, another user's file there is not used, a lock
// file that the caller may only read serves, and every line that could not
// be written is counted.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tarnexa_admin.h"
#include "tarnexa_fixture.h"

namespace tarnexa_test {
namespace {

using testing_support::ReadBytes;
using testing_support::WriteBytes;

constexpr uid_t kOtherUser = 4242;

class CompanionsTest : public TarnexaTest {
 protected:
  void SetUp() override {
    fs::create_directories(StoreFolder());
    ASSERT_EQ(Set({1, L"/db", 15, 5}), 1);
    fs::create_directory(dir_ / "victim");
    WriteBytes(rootfile(), "root's\n");
  }
  fs::path rootfile() const { return dir_ / "victim" / "rootfile"; }
  fs::path lock() const { return StorePath().string() + ".lock"; }
  fs::path log() const { return StoreFolder() / "QV_CONFIGD.log"; }

  // A line through the entry points, and whether it was counted as lost.
  static bool Logged(bool* counted) {
    const unsigned long before = tarnexa_log_write_failures();
    const log_handle session = log_initialize(L"QV_CONFIGD");
    const bool written = log_debug_fmt(session, L"line %s", L"of text") == 1;
    log_deinitialize(session);
    *counted = tarnexa_log_write_failures() == before + 1;
    return written;
  }
};

TEST_F(CompanionsTest, APlantedLinkIsNotFollowed) {
  const fs::path created = dir_ / "victim" / "created";
  for (const fs::path& target : {rootfile(), created}) {
    fs::remove(lock());
    fs::create_symlink(target, lock());
    const std::string store = StoreBytes();
    EXPECT_EQ(Set({0, L"/db", 15, 5}), 0);
    EXPECT_EQ(StoreBytes(), store);

    fs::remove(log());
    fs::create_symlink(target, log());
    bool counted = false;
    EXPECT_FALSE(Logged(&counted));
    EXPECT_TRUE(counted);
    fs::remove(log());

    EXPECT_EQ(ReadBytes(rootfile()), "root's\n");
    EXPECT_FALSE(fs::exists(created));
  }
}

TEST_F(CompanionsTest, AnotherUsersFileIsNotUsedAndAPipeIsNotWaitedFor) {
  for (const fs::path& path : {lock(), log()}) {
    WriteBytes(path, "");
    ASSERT_EQ(::chown(path.c_str(), kOtherUser, kOtherUser), 0);
  }
  EXPECT_EQ(Set({0, L"/db", 15, 5}), 0);
  bool counted = false;
  EXPECT_FALSE(Logged(&counted));
  EXPECT_TRUE(counted);
  EXPECT_EQ(ReadBytes(log()), "");

  fs::remove(log());
  ASSERT_EQ(::mkfifo(log().c_str(), 0600), 0);
  EXPECT_FALSE(Logged(&counted));
  EXPECT_TRUE(counted);

  // The store's owner may be another user than the caller: theirs is used.
  ASSERT_EQ(::chown(StorePath().c_str(), kOtherUser, kOtherUser), 0);
  EXPECT_EQ(Set({0, L"/db", 15, 5}), 1);
}

TEST_F(CompanionsTest, ALogThatIsWrittenIsNotCounted) {
  bool counted = true;
  EXPECT_TRUE(Logged(&counted));
  EXPECT_FALSE(counted);
}

// As a user who may only read the lock file: flock takes it all the same.
TEST_F(CompanionsTest, AReadOnlyLockServesItsOwner) {
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
  for (const fs::path& path : {StoreFolder(), StorePath()})
    ASSERT_EQ(::chown(path.c_str(), kOtherUser, kOtherUser), 0);
  WriteBytes(lock(), "");
  ASSERT_EQ(::chown(lock().c_str(), kOtherUser, kOtherUser), 0);
  ASSERT_EQ(::chmod(lock().c_str(), 0400), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0) ::_exit(3);
    ::_exit(Set({0, L"/db", 15, 6}) == 1 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(Get()->max_disk_cache_size_mb, 6u);
}

// The lock that a privileged writer makes is the store's owner's.
TEST_F(CompanionsTest, ANewLockHasTheStoresOwner) {
  ASSERT_EQ(::chown(StorePath().c_str(), kOtherUser, kOtherUser), 0);
  fs::remove(lock());
  ASSERT_EQ(Set({0, L"/db", 15, 7}), 1);
  struct stat info {};
  ASSERT_EQ(::lstat(lock().c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, kOtherUser);
}

}  // namespace
}  // namespace tarnexa_test
