// The companion lock on POSIX: what is at the lock file's name is used only
// when it is a regular file of the caller's or of the principal's owner, never
// through a link; a new one opens only to its owner, who is the principal's;
// and an existing one keeps open only to those who may write the principal.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <string>

#include "files.h"
#include "port/fault_seam.h"
#include "port/port.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
namespace seam = mavrelon::port::fault_seam;
namespace ts = testing_support;
using mavrelon::port::CompanionLock;
using mavrelon::port::OpenedFile;

constexpr uid_t kOtherUser = 4242;

class CompanionLockPosix : public ::testing::Test {
 public:  // for the cases' plantings
  void SetUp() override {
    fs::create_directory(dir_ / "victim");
    ts::WriteBytes(victim(), "victim's\n");
    ts::WriteBytes(principal(), "{}\n");
  }
  fs::path principal() const { return dir_ / "settings.json"; }
  fs::path lock() const { return dir_ / "settings.json.lock"; }
  fs::path victim() const { return dir_ / "victim" / "file"; }
  CompanionLock Acquire() const {
    const OpenedFile file(ts::WidePath(principal()).c_str());
    return CompanionLock::Acquire(ts::WidePath(lock()).c_str(), file, 0);
  }

  ts::TempDir dir_;
};

TEST_F(CompanionLockPosix, WhatIsNoLockFileOfItsOwnIsRefused) {
  struct Case {
    const char* name;
    void (*plant)(const CompanionLockPosix&);
    int error;
  };
  const Case cases[] = {
      {"a link to a file",
       [](const CompanionLockPosix& t) { fs::create_symlink(t.victim(), t.lock()); }, ELOOP},
      {"a link to nothing",
       [](const CompanionLockPosix& t) {
         fs::create_symlink(t.dir_ / "victim" / "made", t.lock());
       },
       ELOOP},
      {"a pipe",
       [](const CompanionLockPosix& t) { ASSERT_EQ(::mkfifo(t.lock().c_str(), 0600), 0); }, EINVAL},
      {"a folder", [](const CompanionLockPosix& t) { fs::create_directory(t.lock()); }, EINVAL},
      {"another user's file",
       [](const CompanionLockPosix& t) {
         ts::WriteBytes(t.lock(), "");
         ASSERT_EQ(::chown(t.lock().c_str(), kOtherUser, kOtherUser), 0);
       },
       EPERM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.error == EPERM && ::geteuid() != 0) continue;  // needs a privileged test
    fs::remove_all(lock());
    c.plant(*this);
    const fs::file_status before = fs::symlink_status(lock());
    const CompanionLock taken = Acquire();
    const int why = errno;
    EXPECT_FALSE(taken.held());
    EXPECT_EQ(why, c.error);
    EXPECT_EQ(fs::symlink_status(lock()).type(), before.type());
    EXPECT_EQ(ts::ReadBytes(victim()), "victim's\n");
    EXPECT_FALSE(fs::exists(dir_ / "victim" / "made"));
  }
  // The principal's owner's file is theirs to lock.
  if (::geteuid() == 0) {
    fs::remove_all(lock());
    ts::WriteBytes(lock(), "");
    ASSERT_EQ(::chown(lock().c_str(), kOtherUser, kOtherUser), 0);
    ASSERT_EQ(::chown(principal().c_str(), kOtherUser, kOtherUser), 0);
    EXPECT_TRUE(Acquire().held());
  }
}

// Another user's link to a folder, in a folder that everyone may write with
// the sticky bit, is not followed on the way to the lock file.
TEST_F(CompanionLockPosix, AnotherUsersLinkOnTheWayIsNotFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a link to another user needs a privileged test";
  fs::create_directory(dir_ / "shared");
  ASSERT_EQ(::chmod((dir_ / "shared").c_str(), 01777), 0);
  const fs::path planted = dir_ / "shared" / "store";
  fs::create_directory_symlink(dir_ / "victim", planted);
  ASSERT_EQ(::lchown(planted.c_str(), kOtherUser, kOtherUser), 0);
  const OpenedFile file(ts::WidePath(planted / "settings.json").c_str());
  const CompanionLock taken =
      CompanionLock::Acquire(ts::WidePath(planted / "settings.json.lock").c_str(), file, 0);
  EXPECT_FALSE(taken.held());
  EXPECT_EQ(errno, EACCES);
  EXPECT_FALSE(fs::exists(dir_ / "victim" / "settings.json.lock"));
}

// A new lock file opens only to its owner whatever the umask, and is given
// the principal's owner; one left open to others loses their bits, but for
// a class that may write the principal (its group here).
TEST_F(CompanionLockPosix, TheLockFileOpensOnlyToThePrincipalsWriters) {
  struct Case {
    const char* name;
    mode_t principal;
    int lock;  // -1: no lock file yet
    mode_t after;
  };
  const Case cases[] = {
      {"new", 0644, -1, 0600},
      {"left readable by all", 0644, 0644, 0600},
      {"left open to all, the group writes the principal", 0660, 0666, 0660},
      {"others write the principal", 0646, 0606, 0606},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(lock());
    ASSERT_EQ(::chmod(principal().c_str(), c.principal), 0);
    if (c.lock >= 0) {
      ts::WriteBytes(lock(), "");
      ASSERT_EQ(::chmod(lock().c_str(), static_cast<mode_t>(c.lock)), 0);
    }
    const mode_t mask = ::umask(0);
    const bool held = Acquire().held();
    ::umask(mask);
    EXPECT_TRUE(held);
    struct stat info {};
    ASSERT_EQ(::stat(lock().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, c.after);
  }
  if (::geteuid() != 0) return;
  fs::remove(lock());
  ASSERT_EQ(::chown(principal().c_str(), kOtherUser, kOtherUser), 0);
  EXPECT_TRUE(Acquire().held());
  struct stat info {};
  ASSERT_EQ(::lstat(lock().c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, kOtherUser);
  EXPECT_EQ(info.st_gid, kOtherUser);
}

// The making of the lock file is an operation of the seam: the first
// operation after which a stopped process leaves the file is that one, and
// failed, it leaves no file.
TEST_F(CompanionLockPosix, MakingTheLockFilePassesTheSeam) {
  const auto stopped_after = [this](unsigned long nth) {
    fs::remove(lock());
    const pid_t child = ::fork();
    if (child == 0) {
      seam::Arm(nth, seam::Fault::kStop);
      const CompanionLock taken = Acquire();
      ::_exit(taken.held() ? 0 : 1);
    }
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    return WIFEXITED(status) && WEXITSTATUS(status) == seam::kStopExitCode;
  };
  unsigned long made = 1;
  for (; made < 200; ++made) {
    ASSERT_TRUE(stopped_after(made)) << "operation " << made << " never reached";
    if (fs::exists(lock())) break;
  }
  ASSERT_LT(made, 200u);
  fs::remove(lock());
  seam::Arm(made, seam::Fault::kDiskFull);
  const CompanionLock taken = Acquire();
  const int why = errno;
  seam::Disarm();
  EXPECT_FALSE(taken.held());
  EXPECT_EQ(why, ENOSPC);
  EXPECT_FALSE(fs::exists(lock()));
}

}  // namespace
