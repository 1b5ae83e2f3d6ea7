// The stand-in's own writes (a module's store change and log line) meet the
// store's companions as the tool does: a link planted at the lock's or the
// log's name is not followed, another user's file there is not used, a lock
// file that the caller may only read serves, and every line that could not
// be written is counted.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "tarnexa_admin.h"
#include "tarnexa_fixture.h"

namespace tarnexa_test {
namespace {

using testing_support::ReadBytes;
using testing_support::WidePath;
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

// Another user's link in a sticky world-writable folder, leading to nothing,
// where a new store goes: the store is not made where it leads, and neither is
// its lock or its backup. The link is planted before the change and while a
// transaction is open (its store and backup written through it), and as
// where the store is copied to. Once the link leads to a store, that store is
// still not taken through it; a link of the caller's is.
TEST_F(CompanionsTest, ANewStoreIsNotMadeThroughAPlantedLink) {
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(StoreFolder().c_str(), 01777), 0);
  const fs::path victim = dir_ / "victim";
  const fs::path created = victim / "created-by-root";
  const auto plant = [&](const fs::path& at, const fs::path& to) {
    const pid_t child = ::fork();
    if (child == 0) {
      if (::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0) ::_exit(3);
      ::_exit(::symlink(to.c_str(), at.c_str()) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  };
  const auto nothing_made_in = [&](const fs::path& folder, std::vector<fs::path> expected) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder)) found.push_back(entry.path());
    std::sort(found.begin(), found.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
  };
  fs::remove(StorePath());
  fs::remove(lock());

  plant(StorePath(), created);
  const unsigned long failures = tarnexa_store_write_failures();
  EXPECT_EQ(Set({0, L"/db", 15, 5}), 0);
  EXPECT_EQ(tarnexa_store_write_failures(), failures + 1);
  nothing_made_in(StoreFolder(), {StorePath()});
  nothing_made_in(victim, {rootfile()});

  fs::remove(StorePath());
  const fs::path source = dir_ / "new.json";
  WriteBytes(source, "{}\n");
  tarnexa_store_transaction* transaction = tarnexa_begin_store_transaction();
  ASSERT_NE(transaction, nullptr);
  plant(StorePath(), created);
  EXPECT_EQ(tarnexa_commit_store_from(transaction, WidePath(source).c_str()), 0);
  EXPECT_EQ(tarnexa_replace_store_from(transaction, WidePath(source).c_str()), 0);
  tarnexa_end_store_transaction(transaction);
  nothing_made_in(StoreFolder(), {StorePath(), lock()});
  nothing_made_in(victim, {rootfile()});

  WriteBytes(created, "{}\n");
  EXPECT_EQ(Set({0, L"/db", 15, 5}), 0);
  EXPECT_EQ(Get(), std::nullopt);
  EXPECT_EQ(ReadBytes(created), "{}\n");
  nothing_made_in(victim, {rootfile(), created});
  // The caller's own link is the store's name.
  fs::remove(StorePath());
  fs::create_symlink(created, StorePath());
  EXPECT_EQ(Set({0, L"/db", 15, 5}), 1);
  EXPECT_TRUE(fs::is_symlink(StorePath()));
  EXPECT_EQ(Get()->max_disk_cache_size_mb, 5u);

  const fs::path copy = StoreFolder() / "copy.json";
  plant(copy, victim / "copied-by-root");
  transaction = tarnexa_begin_store_transaction();
  ASSERT_NE(transaction, nullptr);
  EXPECT_EQ(tarnexa_copy_store_to(transaction, WidePath(copy).c_str()), 0);
  tarnexa_end_store_transaction(transaction);
  EXPECT_TRUE(fs::is_symlink(copy));
  EXPECT_FALSE(fs::exists(victim / "copied-by-root"));
}

// Another user's link to a folder, in a sticky world-writable folder, on the
// way to the log or to the store: nothing is written where it leads. The
// caller's own link there is followed.
TEST_F(CompanionsTest, AFolderLinkOfAnotherUserOnTheWayIsNotFollowed) {
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(StoreFolder().c_str(), 01777), 0);
  const fs::path victim = dir_ / "victim";
  const fs::path planted = StoreFolder() / "logs";
  fs::create_directory_symlink(victim, planted);
  ASSERT_EQ(::lchown(planted.c_str(), kOtherUser, kOtherUser), 0);
  const std::vector<std::string> before{"rootfile"};
  const auto in_victim = [&] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(victim))
      names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  };

  SetVariable("TARNEXA_LOG", planted / "QV_CONFIGD.log");
  bool counted = false;
  EXPECT_FALSE(Logged(&counted));
  EXPECT_TRUE(counted);
  EXPECT_EQ(in_victim(), before);

  ClearVariable("TARNEXA_LOG");
  SetVariable("TARNEXA_STORE", planted / "settings.json");
  EXPECT_EQ(Set({0, L"/db", 15, 6}), 0);
  tarnexa_store_transaction* transaction = tarnexa_begin_store_transaction();
  EXPECT_EQ(transaction, nullptr);
  if (transaction != nullptr) tarnexa_end_store_transaction(transaction);
  EXPECT_EQ(in_victim(), before);

  ASSERT_EQ(::lchown(planted.c_str(), ::geteuid(), ::getegid()), 0);
  EXPECT_EQ(Set({0, L"/db", 15, 6}), 1);
  SetVariable("TARNEXA_LOG", planted / "QV_CONFIGD.log");
  EXPECT_TRUE(Logged(&counted));
  EXPECT_EQ(in_victim(), (std::vector<std::string>{"QV_CONFIGD.log", "rootfile", "settings.json",
                                                   "settings.json.lock"}));
}

}  // namespace
}  // namespace tarnexa_test
