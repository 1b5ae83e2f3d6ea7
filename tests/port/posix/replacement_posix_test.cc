// The POSIX replacement: both ways of making the new file, the metadata it
// takes over, what a crash leaves, and files that are no regular files.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "files.h"
#include "port/port.h"
#include "port/posix/opened_file.h"
#include "temp_dir.h"

namespace {
// The permission bits of the file that the replacement last gave an owner:
// its new file, as it is before any content goes in.
mode_t mode_when_owned = 0;
}  // namespace

// Takes the place of the C library's fchown for this program, to look at the
// new file in the middle of its making.
extern "C" int fchown(int fd, uid_t owner, gid_t group) {
  struct stat info;
  if (::fstat(fd, &info) == 0) mode_when_owned = info.st_mode & 07777;
  return static_cast<int>(::syscall(SYS_fchown, fd, owner, group));
}

namespace {
// What the replacement did, in order, while a test records it: "sync" for a
// regular file synced, "link" and "rename" for a name given.
std::vector<std::string>* calls = nullptr;
// The next openat with O_TMPFILE fails with EOPNOTSUPP, as on a file system
// without unnamed files.
bool tmpfile_unsupported = false;
// How many more times the file named swap_name is replaced whole right after
// an O_PATH open of it, by a file holding swap_text.
int swaps_left = 0;
std::string swap_name, swap_text;

void Record(const char* call) {
  if (calls != nullptr) calls->emplace_back(call);
}

// Replaces name in folder with a new file, by the system's calls alone.
void SwapIn(int folder, const char* name) {
  const std::string temp = std::string(name) + ".swap";
  const int fd = static_cast<int>(
      ::syscall(SYS_openat, folder, temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (fd < 0) return;
  if (::write(fd, swap_text.data(), swap_text.size()) < 0) std::abort();
  ::close(fd);
  ::syscall(SYS_renameat, folder, temp.c_str(), folder, name);
}
}  // namespace

extern "C" int fsync(int fd) {
  struct stat info;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) Record("sync");
  return static_cast<int>(::syscall(SYS_fsync, fd));
}

extern "C" int linkat(int from_folder, const char* from, int to_folder, const char* to, int flags) {
  Record("link");
  return static_cast<int>(::syscall(SYS_linkat, from_folder, from, to_folder, to, flags));
}

extern "C" int renameat(int from_folder, const char* from, int to_folder, const char* to) {
  Record("rename");
  return static_cast<int>(::syscall(SYS_renameat, from_folder, from, to_folder, to));
}

extern "C" int renameat2(int from_folder, const char* from, int to_folder, const char* to,
                         unsigned int flags) {
  Record("rename");
  return static_cast<int>(::syscall(SYS_renameat2, from_folder, from, to_folder, to, flags));
}

extern "C" int openat(int folder, const char* path, int flags, ...) {
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    std::va_list args;
    va_start(args, flags);
    mode = static_cast<mode_t>(va_arg(args, int));
    va_end(args);
  }
  if ((flags & O_TMPFILE) == O_TMPFILE && tmpfile_unsupported) {
    errno = EOPNOTSUPP;
    return -1;
  }
  const int fd = static_cast<int>(::syscall(SYS_openat, folder, path, flags, mode));
  if (fd >= 0 && (flags & O_PATH) != 0 && swaps_left > 0 && swap_name == path) {
    --swaps_left;
    SwapIn(folder, path);
  }
  return fd;
}

namespace mavrelon::port {
namespace {

namespace fs = std::filesystem;
namespace ts = testing_support;

mode_t ModeOf(const fs::path& path) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) throw std::runtime_error("stat " + path.string());
  return info.st_mode & 07777;
}

struct Kind {
  const char* name;
  TemporaryKind kind;
};

void PrintTo(const Kind& kind, std::ostream* out) { *out << kind.name; }

class Made : public ::testing::TestWithParam<Kind> {
 protected:
  std::unique_ptr<Replacement> Create(
      const fs::path& path, Replacement::NewFile new_file = Replacement::NewFile::kUmask) {
    const OpenedFile target(ts::WidePath(path).c_str());
    return target.impl() ? CreateReplacement(*target.impl(), new_file, GetParam().kind) : nullptr;
  }
  bool Replace(const fs::path& path, const char* text,
               Replacement::NewFile new_file = Replacement::NewFile::kUmask) {
    auto replacement = Create(path, new_file);
    return replacement && std::fputs(text, replacement->stream()) >= 0 && replacement->Commit();
  }
  // A replacement of the target over a file that holds "old", or where there
  // is none.
  std::unique_ptr<Replacement> CreateOver(bool existed) {
    fs::remove(target_);
    if (existed) ts::WriteBytes(target_, "old");
    return Create(target_);
  }

  ts::TempDir dir_;
  fs::path target_ = dir_ / "host.xml";
};

TEST_P(Made, TheNewFileIsTheOwnersAloneUntilItHasTheTargetsBits) {
  for (const mode_t mode : {0600, 0640, 0755, 02644}) {
    SCOPED_TRACE(mode);
    ts::WriteBytes(target_, "old");
    ASSERT_EQ(::chmod(target_.c_str(), mode), 0);
    const mode_t old_mask = ::umask(0);
    mode_when_owned = 07777;
    const bool replaced = Replace(target_, "new");
    ::umask(old_mask);
    ASSERT_TRUE(replaced);
    EXPECT_EQ(mode_when_owned & ~0600, 0u) << std::oct << mode_when_owned;
    EXPECT_EQ(ModeOf(target_), mode);
    EXPECT_EQ(ts::ReadBytes(target_), "new");
  }
}

TEST_P(Made, ANewFileGetsTheUmasksBitsOrTheOwnersAlone) {
  const mode_t old_mask = ::umask(027);
  const bool by_umask = Replace(dir_ / "a.xml", "a");
  const bool private_one = Replace(dir_ / "b.xml", "b", Replacement::NewFile::kOwnerOnly);
  ::umask(old_mask);
  ASSERT_TRUE(by_umask);
  ASSERT_TRUE(private_one);
  EXPECT_EQ(ModeOf(dir_ / "a.xml"), 0640u);
  EXPECT_EQ(ModeOf(dir_ / "b.xml"), 0600u);
}

// An ACL as the kernel stores it: owner rw, user 4321 r, group r, mask r,
// others none.
struct Acl {
  struct Entry {
    std::uint16_t tag, perm;
    std::uint32_t id;
  };
  std::uint32_t version = 2;
  Entry entries[5] = {
      {0x01, 6, ~0u}, {0x02, 4, 4321}, {0x04, 4, ~0u}, {0x10, 4, ~0u}, {0x20, 0, ~0u}};
};

// A folder's default ACL would give the new file an access ACL that the
// target never had: user 4321 could then read it.
TEST_P(Made, NoAclIsAddedFromTheFolder) {
  const Acl acl;
  if (::setxattr(dir_.path().c_str(), "system.posix_acl_default", &acl, sizeof acl, 0) != 0)
    GTEST_SKIP() << "the file system takes no ACLs";
  ts::WriteBytes(target_, "old");
  ::removexattr(target_.c_str(), "system.posix_acl_access");
  ASSERT_EQ(::chmod(target_.c_str(), 0600), 0);
  ASSERT_TRUE(Replace(target_, "new"));
  EXPECT_LT(::getxattr(target_.c_str(), "system.posix_acl_access", nullptr, 0), 0);
  EXPECT_EQ(ModeOf(target_), 0600u);
}

TEST_P(Made, ExtendedAttributesAndAclsAreKept) {
  ts::WriteBytes(target_, "old");
  ASSERT_EQ(::chmod(target_.c_str(), 0640), 0);
  if (::setxattr(target_.c_str(), "user.origin", "host", 4, 0) != 0)
    GTEST_SKIP() << "the file system takes no user attributes";
  // An access ACL: owner rw, user 4321 r, group r, mask r, others none.
  struct Entry {
    std::uint16_t tag, perm;
    std::uint32_t id;
  };
  struct {
    std::uint32_t version = 2;
    Entry entries[5] = {
        {0x01, 6, ~0u}, {0x02, 4, 4321}, {0x04, 4, ~0u}, {0x10, 4, ~0u}, {0x20, 0, ~0u}};
  } acl;
  ASSERT_EQ(::setxattr(target_.c_str(), "system.posix_acl_access", &acl, sizeof acl, 0), 0);

  ASSERT_TRUE(Replace(target_, "new"));
  char value[64] = {};
  EXPECT_EQ(::getxattr(target_.c_str(), "user.origin", value, sizeof value), 4);
  EXPECT_STREQ(value, "host");
  Acl copied;
  ASSERT_EQ(::getxattr(target_.c_str(), "system.posix_acl_access", &copied, sizeof copied),
            static_cast<ssize_t>(sizeof acl));
  EXPECT_EQ(std::memcmp(&copied, &acl, sizeof acl), 0);
  EXPECT_EQ(ModeOf(target_), 0640u);
}

// Someone who may not give the file away still keeps its group when they
// belong to it, as sed -i does: a shared-group file stays shared.
TEST_P(Made, AnOrdinaryUserKeepsTheGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "making another user needs a privileged test";
  constexpr uid_t kUser = 4324;
  constexpr gid_t kOwnGroup = 4323, kSharedGroup = 4322;
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0777), 0);
  ts::WriteBytes(target_, "old");
  ASSERT_EQ(::chown(target_.c_str(), 0, kSharedGroup), 0);
  ASSERT_EQ(::chmod(target_.c_str(), 0664), 0);
  const int status = ts::InChild([&] {
    const gid_t groups[] = {kSharedGroup};
    if (::setgroups(1, groups) != 0 || ::setgid(kOwnGroup) != 0 || ::setuid(kUser) != 0) return 90;
    return Replace(target_, "new") ? 0 : 1;
  });
  ASSERT_EQ(status, 0);
  struct stat info;
  ASSERT_EQ(::stat(target_.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, kUser);
  EXPECT_EQ(info.st_gid, kSharedGroup);
  EXPECT_EQ(info.st_mode & 07777, 0664u);
  EXPECT_EQ(ts::ReadBytes(target_), "new");
}

// Made read-only between the replacement's making and its commit: refused
// at the commit as it would have been at the making. Root may write any
// file, so an ordinary user does it.
TEST_P(Made, ATargetMadeReadOnlyBeforeTheCommitIsLeftAlone) {
  if (::geteuid() != 0) GTEST_SKIP() << "making another user needs a privileged test";
  constexpr uid_t kUser = 4324;
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0777), 0);
  ts::WriteBytes(target_, "old");
  ASSERT_EQ(::chown(target_.c_str(), kUser, kUser), 0);
  const int status = ts::InChild([&] {
    if (::setgid(kUser) != 0 || ::setuid(kUser) != 0) return 90;
    auto replacement = Create(target_);
    if (!replacement) return 2;
    std::fputs("new", replacement->stream());
    if (::chmod(target_.c_str(), 0444) != 0) return 91;
    return replacement->Commit() ? 1 : 0;
  });
  EXPECT_EQ(status, 0) << "1: committed, 2: not made";
  EXPECT_EQ(ts::ReadBytes(target_), "old");
  EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"host.xml"});
}

// The other names of a hard-linked file keep the old content.
TEST_P(Made, AHardLinkIsSplit) {
  ts::WriteBytes(target_, "old");
  fs::create_hard_link(target_, dir_ / "other.xml");
  ASSERT_TRUE(Replace(target_, "new"));
  EXPECT_EQ(ts::ReadBytes(target_), "new");
  EXPECT_EQ(ts::ReadBytes(dir_ / "other.xml"), "old");
}

TEST_P(Made, DroppedUncommittedLeavesOnlyTheTarget) {
  for (const bool existed : {true, false}) {
    SCOPED_TRACE(existed ? "over a file" : "a new file");
    {
      auto replacement = CreateOver(existed);
      ASSERT_NE(replacement, nullptr);
      std::fputs("new", replacement->stream());
      std::fflush(replacement->stream());
    }
    EXPECT_EQ(dir_.Entries(),
              existed ? std::vector<std::string>{"host.xml"} : std::vector<std::string>{});
    if (existed) {
      EXPECT_EQ(ts::ReadBytes(target_), "old");
    }
  }
}

// A crash right after the rename must find the content on the disk: the new
// file is synced before any name is given to it.
TEST_P(Made, TheNewFileIsSyncedBeforeItIsNamed) {
  for (const bool existed : {true, false}) {
    SCOPED_TRACE(existed ? "over a file" : "a new file");
    auto replacement = CreateOver(existed);
    ASSERT_NE(replacement, nullptr);
    std::fputs("new", replacement->stream());
    std::vector<std::string> made;
    calls = &made;
    const bool committed = replacement->Commit();
    calls = nullptr;
    ASSERT_TRUE(committed);
    ASSERT_FALSE(made.empty());
    EXPECT_EQ(made.front(), "sync");
    EXPECT_EQ(std::count(made.begin(), made.end(), "sync"), 1);
    EXPECT_EQ(ts::ReadBytes(target_), "new");
  }
}

// A host that starts a program while a file is being replaced must not hand
// it the new file: the child could write into it after the commit.
TEST_P(Made, AProgramStartedMeanwhileGetsNoDescriptorOfTheNewFile) {
  for (const bool existed : {true, false}) {
    SCOPED_TRACE(existed ? "over a file" : "a new file");
    auto replacement = CreateOver(existed);
    ASSERT_NE(replacement, nullptr);
    const int fd = ::fileno(replacement->stream());
    const int flags = ::fcntl(fd, F_GETFD);
    ASSERT_GE(flags, 0);
    EXPECT_NE(flags & FD_CLOEXEC, 0);
    const std::string held = "/proc/self/fd/" + std::to_string(fd);
    const int status = ts::InChild([&] {
      ::execl("/bin/sh", "sh", "-c", "[ ! -e \"$1\" ]", "sh", held.c_str(),
              static_cast<char*>(nullptr));
      return 127;
    });
    EXPECT_EQ(status, 0) << "the program started holds " << held;
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, Made,
                         ::testing::Values(Kind{"Unnamed", TemporaryKind::kUnnamedWherePossible},
                                           Kind{"Named", TemporaryKind::kNamed}),
                         [](const auto& info) { return std::string(info.param.name); });

// A crash while the new file is written: killed with the file half written.
TEST(Crash, WhileWritingLeavesNothingWhereUnnamedFilesExist) {
  ts::TempDir dir;
  const fs::path target = dir / "host.xml";
  ts::WriteBytes(target, "old");
  const int status = ts::InChild([&] {
    auto replacement = Replacement::Create(ts::WidePath(target).c_str());
    if (!replacement) return 1;
    std::fputs("half", replacement->stream());
    std::fflush(replacement->stream());
    ::raise(SIGKILL);
    return 2;
  });
  ASSERT_EQ(status, 128 + SIGKILL);
  EXPECT_EQ(ts::ReadBytes(target), "old");
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"host.xml"});
}

// A pipe would make every open for reading wait for a writer: nothing may
// block on one, and nothing is replaced.
TEST(NotARegularFile, APipeIsRefusedWithoutWaiting) {
  ts::TempDir dir;
  const fs::path pipe = dir / "pipe.xml";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::wstring path = ts::WidePath(pipe);
  const int status = ts::InChild([&] {
    ::alarm(10);  // a hang becomes SIGALRM
    if (ts::OpenForReading(path.c_str()) != nullptr) return 1;
    if (OpenedFile(path.c_str()).state() != PathState::kOther) return 2;
    if (Replacement::Create(path.c_str()) != nullptr) return 3;
    return 0;
  });
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(fs::is_fifo(pipe));
}

}  // namespace
}  // namespace mavrelon::port

namespace mavrelon::port {
namespace {

namespace fs = std::filesystem;
namespace ts = testing_support;

TEST(NoUnnamedFiles, TheSaveFallsBackToANamedFile) {
  ts::TempDir dir;
  const fs::path target = dir / "host.xml";
  for (const bool existed : {true, false}) {
    SCOPED_TRACE(existed ? "over a file" : "a new file");
    fs::remove(target);
    if (existed) ts::WriteBytes(target, "old");
    tmpfile_unsupported = true;
    auto replacement = Replacement::Create(ts::WidePath(target).c_str());
    const bool committed =
        replacement && std::fputs("new", replacement->stream()) >= 0 && replacement->Commit();
    tmpfile_unsupported = false;
    EXPECT_TRUE(committed);
    EXPECT_EQ(ts::ReadBytes(target), "new");
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"host.xml"});
  }
}

// A file replaced whole between the pin and the read-open: the stream must
// be the pinned file's, so the path is resolved again; replaced every time,
// there is no stream rather than another file's.
TEST(Reading, AFileSwappedAfterThePinIsResolvedAgainOrNotRead) {
  ts::TempDir dir;
  const fs::path target = dir / "host.xml";
  swap_name = "host.xml";
  swap_text = "swapped";
  struct Case {
    int swaps;
    bool read;
  };
  for (const Case c : {Case{1, true}, Case{3, true}, Case{1000, false}}) {
    SCOPED_TRACE(c.swaps);
    ts::WriteBytes(target, "first");
    swaps_left = c.swaps;
    OpenedFile file(ts::WidePath(target).c_str());
    swaps_left = 0;
    EXPECT_EQ(file.state(), PathState::kFile);
    ASSERT_EQ(file.stream() != nullptr, c.read);
    if (!c.read) continue;
    char text[16] = {};
    EXPECT_EQ(std::fread(text, 1, sizeof text, file.stream()), 7u);
    EXPECT_STREQ(text, "swapped");
    struct stat now;
    ASSERT_EQ(::stat(target.c_str(), &now), 0);
    EXPECT_EQ(file.impl()->info.st_ino, now.st_ino);  // the pin is the file read
  }
}

// The host reads errno as the last-error value: a failed open leaves its own,
// a successful one the caller's.
TEST(Reading, TheLastErrorIsTheFailedOpensOwn) {
  ts::TempDir dir;
  ts::WriteBytes(dir / "host.xml", "x");
  SetLastErrorValue(EBADF);
  EXPECT_EQ(OpenedFile(ts::WidePath(dir / "missing.xml").c_str()).state(), PathState::kMissing);
  EXPECT_EQ(LastErrorValue(), static_cast<std::uint32_t>(ENOENT));
  SetLastErrorValue(EBADF);
  EXPECT_EQ(ts::OpenForReading(ts::WidePath(dir / "missing.xml").c_str()), nullptr);
  EXPECT_EQ(LastErrorValue(), static_cast<std::uint32_t>(ENOENT));
  SetLastErrorValue(EBADF);
  const OpenedFile found(ts::WidePath(dir / "host.xml").c_str());
  ASSERT_NE(found.stream(), nullptr);
  EXPECT_EQ(LastErrorValue(), static_cast<std::uint32_t>(EBADF));
  SetLastErrorValue(EBADF);
  const OpenedFile locked = OpenedFile::ForWriting(ts::WidePath(dir / "missing.xml").c_str());
  EXPECT_EQ(LastErrorValue(), static_cast<std::uint32_t>(ENOENT));
}

// Whether another open of path could take an exclusive flock now.
bool Lockable(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return free;
}

TEST(Writing, TheLockIsHeldUntilTheObjectGoesAndMovesWithIt) {
  ts::TempDir dir;
  const fs::path target = dir / "host.xml";
  ts::WriteBytes(target, "old");
  {
    OpenedFile writer = OpenedFile::ForWriting(ts::WidePath(target).c_str());
    EXPECT_TRUE(writer.locked());
    ASSERT_NE(writer.stream(), nullptr);
    EXPECT_FALSE(Lockable(target));
    // Readers are not held up.
    const OpenedFile reader(ts::WidePath(target).c_str());
    EXPECT_NE(reader.stream(), nullptr);
    EXPECT_FALSE(reader.locked());
    OpenedFile moved = std::move(writer);
    EXPECT_TRUE(moved.locked());
    EXPECT_FALSE(writer.locked());  // NOLINT(bugprone-use-after-move): moved from on purpose
    EXPECT_FALSE(Lockable(target));
  }
  EXPECT_TRUE(Lockable(target));
  // Nothing there: nothing to lock.
  const OpenedFile missing = OpenedFile::ForWriting(ts::WidePath(dir / "new.xml").c_str());
  EXPECT_EQ(missing.state(), PathState::kMissing);
  EXPECT_FALSE(missing.locked());
}

// A writer that waited while another held the lock, and finds the name now
// denotes the file that the other put there, starts again from that file.
TEST(Writing, AWriterThatWaitedStartsFromTheFileTheOtherLeft) {
  ts::TempDir dir;
  const fs::path target = dir / "host.xml";
  ts::WriteBytes(target, "old");
  const int held = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  struct stat old_info;
  ASSERT_EQ(::fstat(held, &old_info), 0);

  OpenedFile waited;
  std::atomic<bool> returned{false};
  std::thread writer([&] {
    waited = OpenedFile::ForWriting(ts::WidePath(target).c_str());
    returned = true;
  });
  // The writer's attempts never block, so no waiter shows in /proc/locks:
  // it must still be waiting, well within its bound, while the lock is held.
  ::usleep(300000);
  const bool waiting = !returned;
  ts::WriteBytes(dir / "next.xml", "next");
  fs::rename(dir / "next.xml", target);
  ::close(held);
  writer.join();
  EXPECT_TRUE(waiting);
  ASSERT_TRUE(waited.locked());
  ASSERT_NE(waited.stream(), nullptr);
  char text[8] = {};
  EXPECT_EQ(std::fread(text, 1, sizeof text, waited.stream()), 4u);
  EXPECT_STREQ(text, "next");
  EXPECT_NE(waited.impl()->info.st_ino, old_info.st_ino);
  EXPECT_FALSE(Lockable(target));
}

// Every link on the way is followed, a dangling last one too, so that the
// files named after a file are the same whichever of its names is given.
TEST(Resolving, FollowsEveryLinkAndKeepsAMissingName) {
  ts::TempDir dir;
  fs::create_directory(dir / "real");
  ts::WriteBytes(dir / "real" / "host.xml", "x");
  fs::create_directory_symlink("real", dir / "linked");
  fs::create_symlink("linked/host.xml", dir / "first.xml");
  fs::create_symlink("first.xml", dir / "second.xml");
  fs::create_symlink("real/made.xml", dir / "dangling.xml");
  fs::create_symlink("loop.xml", dir / "loop.xml");
  const std::string real = fs::canonical(dir / "real").string();
  struct Case {
    const char* name;
    const char* resolved;  // below real/; null: cannot be told
  } cases[] = {{"second.xml", "host.xml"},    {"linked/host.xml", "host.xml"},
               {"linked/new.xml", "new.xml"}, {"dangling.xml", "made.xml"},
               {"loop.xml", nullptr},         {"missing/host.xml", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::wstring resolved;
    const bool told = ResolvedPath(ts::WidePath(dir / c.name).c_str(), &resolved);
    ASSERT_EQ(told, c.resolved != nullptr);
    if (told) {
      EXPECT_EQ(resolved, ts::WidePath(real + "/" + c.resolved));
    }
  }
}

// Waits, a bounded while, until a file changed now would get another change
// time than file has: a write in the same tick of the file system's clock
// could keep it, and then only the size tells.
bool NextTickOf(const fs::path& file) {
  struct stat target, probe;
  if (::stat(file.c_str(), &target) != 0) return false;
  ts::TempDir dir;
  for (int attempt = 0; attempt < 2000; ++attempt) {
    ts::WriteBytes(dir / "probe", "x");
    if (::stat((dir / "probe").c_str(), &probe) != 0) return false;
    if (probe.st_ctim.tv_sec != target.st_ctim.tv_sec ||
        probe.st_ctim.tv_nsec != target.st_ctim.tv_nsec)
      return true;
    ::usleep(1000);
  }
  return false;
}

void Append(const fs::path& file, const std::string& bytes) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

// An editor that writes into the file itself keeps its inode: a commit after
// that would put content made from the old bytes over the edit. The write
// is made after the load and before the commit, as a run of the export
// meets it.
TEST(InPlaceEdit, AWriteIntoTheTargetSinceItWasOpenedIsKept) {
  const std::string old_text = "<root>old</root>\n";
  struct Case {
    const char* label;
    bool next_tick;  // the edit comes a tick of the clock later: same size, new time
    void (*edit)(const fs::path& target);
    std::string left;
  } cases[] = {
      {"appended (>>)", false, [](const fs::path& t) { Append(t, "<!-- APPENDED -->\n"); },
       old_text + "<!-- APPENDED -->\n"},
      {"truncated and rewritten longer (cat edited >)", false,
       [](const fs::path& t) { ts::WriteBytes(t, "<root>edited by hand</root>\n"); },
       "<root>edited by hand</root>\n"},
      {"truncated and rewritten shorter", false,
       [](const fs::path& t) { ts::WriteBytes(t, "<r/>\n"); }, "<r/>\n"},
      {"rewritten in place to the same size", true,
       [](const fs::path& t) { ts::WriteBytes(t, "<root>new</root>\n"); }, "<root>new</root>\n"},
  };
  for (const TemporaryKind kind : {TemporaryKind::kUnnamedWherePossible, TemporaryKind::kNamed}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.label) +
                   (kind == TemporaryKind::kNamed ? ", named new file" : ", unnamed new file"));
      ts::TempDir dir;
      const fs::path target = dir / "host.xml";
      ts::WriteBytes(target, old_text);
      if (c.next_tick) {
        ASSERT_TRUE(NextTickOf(target));
      }
      OpenedFile opened(ts::WidePath(target).c_str());
      ASSERT_EQ(opened.state(), PathState::kFile);
      if (std::FILE* read = opened.ReleaseStream()) std::fclose(read);
      auto replacement = CreateReplacement(*opened.impl(), Replacement::NewFile::kUmask, kind);
      ASSERT_NE(replacement, nullptr);
      std::fputs("<root>saved</root>\n", replacement->stream());
      c.edit(target);
      EXPECT_FALSE(replacement->Commit());
      EXPECT_EQ(ts::ReadBytes(target), c.left);
      EXPECT_EQ(dir.Entries(), std::vector<std::string>{"host.xml"}) << "the new file was left";
    }
  }
}

// Renames f in its folder to prefix followed by f's own inode number (or
// that plus offset): the name an unnamed new file gets in its commit.
fs::path NamedAfterItsInode(const fs::path& f, const std::string& prefix, long offset = 0,
                            const char* between = "") {
  struct stat info;
  if (::lstat(f.c_str(), &info) != 0) throw std::runtime_error("stat " + f.string());
  fs::path named = f.parent_path() / (prefix + between +
                                      std::to_string(static_cast<long long>(info.st_ino) + offset));
  fs::rename(f, named);
  return named;
}

// A commit killed between naming its new file and the rename leaves
// ".NAME.<inode>" beside the target; the next write of that target removes
// such files, and nothing that merely looks like one.
TEST(Leftovers, TheNextWriteRemovesOnlyWhatAKilledCommitOfItsTargetLeft) {
  ts::TempDir dir;
  const fs::path target = dir / "host.xml";
  ts::WriteBytes(target, "old");
  auto file = [&](const char* name) {
    ts::WriteBytes(dir / name, "left");
    return dir / name;
  };
  const fs::path left = NamedAfterItsInode(file("a"), ".host.xml.");
  const fs::path second = NamedAfterItsInode(file("b"), ".host.xml.");
  std::vector<fs::path> kept = {
      NamedAfterItsInode(file("c"), ".host.xml.", 1),       // another number than its own
      NamedAfterItsInode(file("d"), ".host.xml.", 0, "0"),  // a leading zero
      NamedAfterItsInode(file("e"), ".other.xml."),         // another target's
      NamedAfterItsInode(file("f"), "host.xml."),           // no leading dot
      NamedAfterItsInode(file("g"), ".host.xml.", 0, "-"),  // not digits alone
      NamedAfterItsInode(file("h"), ".host.xml.x"),         // the same
  };
  fs::create_directory(dir / "i");
  kept.push_back(NamedAfterItsInode(dir / "i", ".host.xml."));  // a folder
  fs::create_symlink(left.filename(), dir / "j");
  kept.push_back(NamedAfterItsInode(dir / "j", ".host.xml."));  // a link to a leftover
  const fs::path linked = NamedAfterItsInode(file("k"), ".host.xml.");
  fs::create_hard_link(linked, dir / "k-other-name");  // a file with another name
  kept.push_back(linked);
  kept.push_back(dir / "k-other-name");
  const fs::path suffixed = NamedAfterItsInode(file("l"), ".host.xml.");
  fs::rename(suffixed, suffixed.string() + "~");
  kept.emplace_back(suffixed.string() + "~");
  if (::geteuid() == 0) {
    const fs::path others = NamedAfterItsInode(file("m"), ".host.xml.");
    ASSERT_EQ(::chown(others.c_str(), 65534, 65534), 0);  // another user's
    kept.push_back(others);
  }

  for (const TemporaryKind kind : {TemporaryKind::kNamed, TemporaryKind::kUnnamedWherePossible}) {
    const OpenedFile opened(ts::WidePath(target).c_str());
    auto replacement = CreateReplacement(*opened.impl(), Replacement::NewFile::kUmask, kind);
    ASSERT_NE(replacement, nullptr);
    ASSERT_TRUE(std::fputs("new", replacement->stream()) >= 0 && replacement->Commit());
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status(left)));
  EXPECT_FALSE(fs::exists(fs::symlink_status(second)));
  std::vector<std::string> expected = {"host.xml"};
  for (const fs::path& k : kept) expected.push_back(k.filename().string());
  std::sort(expected.begin(), expected.end());
  std::vector<std::string> entries = dir.Entries();
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, expected);
  EXPECT_EQ(ts::ReadBytes(target), "new");
}

}  // namespace
}  // namespace mavrelon::port
