// A companion on POSIX: what is at its name decides whether it is appended to
// or removed, by the same rules as OpenCompanion, and the name is never
// followed, not even when a link is put there after the check.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "files.h"
#include "port/port.h"
#include "seam_count.h"
#include "temp_dir.h"

namespace mavrelon::port {
namespace {

namespace fs = std::filesystem;
namespace ts = testing_support;

constexpr uid_t kOtherUser = 4242;

// "settings.json", the principal, and "victim.txt", where a link leads.
class CompanionPosix : public ::testing::Test {
 protected:
  void SetUp() override {
    ts::WriteBytes(dir_ / "settings.json", "{}");
    ts::WriteBytes(victim(), "victim's");
  }

  fs::path victim() const { return dir_ / "victim.txt"; }
  std::wstring Path(const fs::path& name) const { return ts::WidePath(dir_ / name); }
  OpenedFile Principal() const { return OpenedFile(Path("settings.json").c_str()); }
  // Whether the line was appended; errno says why not.
  bool Append(const fs::path& name, const std::string& bytes) const {
    AppendedFile file = OpenCompanionToAppend(Path(name).c_str(), Principal());
    return file.is_open() && file.Append(bytes) && file.Close();
  }

  ts::TempDir dir_;
};

TEST_F(CompanionPosix, OnlyARegularFileOfItsOwnIsAppendedTo) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& at)> make;
    int refusal;
  } cases[] = {
      {"link.log", [&](const fs::path& at) { fs::create_symlink(victim(), at); }, ELOOP},
      {"dangling.log", [&](const fs::path& at) { fs::create_symlink(dir_ / "created.txt", at); },
       ELOOP},
      {"pipe.log", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }, EINVAL},
      {"folder.log", [](const fs::path& at) { fs::create_directory(at); }, EINVAL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.make(dir_ / c.name);
    errno = 0;
    EXPECT_FALSE(OpenCompanionToAppend(Path(c.name).c_str(), Principal()).is_open());
    EXPECT_EQ(errno, c.refusal);
    EXPECT_TRUE(fs::exists(fs::symlink_status(dir_ / c.name)));
  }
  EXPECT_EQ(ts::ReadBytes(victim()), "victim's");
  EXPECT_FALSE(fs::exists(dir_ / "created.txt"));
}

// Its owner's alone, whatever the umask lets through.
TEST_F(CompanionPosix, ANewFileIsItsOwnersAlone) {
  const mode_t old_mask = ::umask(0);
  const bool appended = Append("new.log", "line\n");
  ::umask(old_mask);
  ASSERT_TRUE(appended);
  struct stat info {};
  ASSERT_EQ(::stat((dir_ / "new.log").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_EQ(info.st_uid, ::geteuid());
}

TEST_F(CompanionPosix, AnotherUsersFileIsAppendedToOnlyWhenThePrincipalIsTheirs) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs a privileged test";
  ts::WriteBytes(dir_ / "other.log", "theirs\n");
  ASSERT_EQ(::chown((dir_ / "other.log").c_str(), kOtherUser, kOtherUser), 0);
  errno = 0;
  EXPECT_FALSE(Append("other.log", "line\n"));
  EXPECT_EQ(errno, EPERM);
  EXPECT_EQ(ts::ReadBytes(dir_ / "other.log"), "theirs\n");

  ASSERT_EQ(::chown((dir_ / "settings.json").c_str(), kOtherUser, kOtherUser), 0);
  EXPECT_TRUE(Append("other.log", "line\n"));
  EXPECT_EQ(ts::ReadBytes(dir_ / "other.log"), "theirs\nline\n");
}

// Another user's link to a folder, in a sticky folder that everyone may
// write: nothing is made where it leads.
TEST_F(CompanionPosix, AFolderLinkThatIsNotFollowedTakesNoAppend) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a link to another user needs a privileged test";
  fs::create_directory(dir_ / "shared");
  ASSERT_EQ(::chmod((dir_ / "shared").c_str(), 01777), 0);
  fs::create_directory(dir_ / "elsewhere");
  fs::create_directory_symlink(dir_ / "elsewhere", dir_ / "shared" / "logs");
  ASSERT_EQ(::lchown((dir_ / "shared" / "logs").c_str(), kOtherUser, kOtherUser), 0);
  errno = 0;
  EXPECT_FALSE(Append(fs::path("shared") / "logs" / "new.log", "line\n"));
  EXPECT_EQ(errno, EACCES);
  EXPECT_TRUE(fs::is_empty(dir_ / "elsewhere"));
}

// What is put at the name after the check is left as it is, and so is
// what a link there leads to.
TEST_F(CompanionPosix, WhatTakesTheNameAfterTheCheckIsNotRemoved) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& at)> put;
  } cases[] = {
      {"a link", [&](const fs::path& at) { fs::create_symlink(victim(), at); }},
      {"a pipe", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
      {"a folder", [](const fs::path& at) { fs::create_directory(at); }},
      {"another file", [](const fs::path& at) { ts::WriteBytes(at, "another's"); }},
  };
  const fs::path at = dir_ / "settings.json.undo";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ts::WriteBytes(at, "backup");
    OpenedFile companion = OpenCompanion(Path("settings.json.undo").c_str(), Principal());
    ASSERT_EQ(companion.state(), PathState::kFile);
    fs::rename(at, dir_ / "aside");
    c.put(at);
    errno = 0;
    EXPECT_FALSE(RemoveCompanion(std::move(companion)));
    EXPECT_EQ(errno, ESTALE);
    EXPECT_TRUE(fs::exists(fs::symlink_status(at)));
    EXPECT_EQ(ts::ReadBytes(dir_ / "aside"), "backup");
    fs::remove(at);
  }
  EXPECT_EQ(ts::ReadBytes(victim()), "victim's");

  // A link at the name from the start is refused by the check.
  fs::create_symlink(victim(), at);
  OpenedFile linked = OpenCompanion(Path("settings.json.undo").c_str(), Principal());
  EXPECT_EQ(linked.state(), PathState::kUnreachable);
  errno = 0;
  EXPECT_FALSE(RemoveCompanion(std::move(linked)));
  EXPECT_EQ(errno, EINVAL);
  EXPECT_TRUE(fs::is_symlink(at));
  EXPECT_EQ(ts::ReadBytes(victim()), "victim's");
}

// Past the check, each step on the companion is one of the seam's
// operations: for an append, the open of the file found, the look at what
// it opened and the write, or for a new file its exclusive creation and the
// write; for a removal, the look at the name and the unlink.
TEST_F(CompanionPosix, EachStepPastTheCheckIsAnOperationOfTheSeam) {
  const OpenedFile principal = Principal();
  const std::wstring log = Path("own.log");
  const auto check = [&] { OpenCompanion(log.c_str(), principal); };
  const auto append = [&] {
    AppendedFile file = OpenCompanionToAppend(log.c_str(), principal);
    EXPECT_TRUE(file.is_open() && file.Append("line\n") && file.Close());
  };
  const unsigned long new_check = port_tests::SeamOperations(check);
  EXPECT_EQ(port_tests::SeamOperations(append) - new_check, 2u);
  const unsigned long existing_check = port_tests::SeamOperations(check);
  EXPECT_EQ(port_tests::SeamOperations(append) - existing_check, 3u);
  EXPECT_EQ(ts::ReadBytes(dir_ / "own.log"), "line\nline\n");
  EXPECT_EQ(port_tests::SeamOperations([&] {
              EXPECT_TRUE(RemoveCompanion(OpenCompanion(log.c_str(), principal)));
            }) - existing_check,
            2u);
  EXPECT_FALSE(fs::exists(dir_ / "own.log"));
}

}  // namespace
}  // namespace mavrelon::port
