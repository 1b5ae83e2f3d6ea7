// Links and files that another user put in a folder everyone may write: the
// platform layer follows and takes them only as fs.protected_symlinks=1 and
// fs.protected_regular=1 would let it, whatever the machine's settings.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "files.h"
#include "port/port.h"
#include "temp_dir.h"

namespace mavrelon::port {
namespace {

namespace fs = std::filesystem;
namespace ts = testing_support;

constexpr uid_t kPlanter = 4242;      // plants links and files
constexpr uid_t kFolderOwner = 4343;  // owns the folder "owned"

// Beside the test's folder: "sticky" (1777, the caller's, as /tmp is
// root's), "owned" (1777, another user's), "open" (0777, not sticky),
// "group" (1770), "victim" (0700) holding "conf.xml".
class SharedFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a link to another user needs a privileged test";
    for (const auto& [name, mode] : {std::pair<const char*, mode_t>{"sticky", 01777},
                                     {"owned", 01777},
                                     {"open", 0777},
                                     {"group", 01770},
                                     {"victim", 0700}}) {
      fs::create_directory(dir_ / name);
      ASSERT_EQ(::chmod((dir_ / name).c_str(), mode), 0);
    }
    ASSERT_EQ(::chown((dir_ / "owned").c_str(), kFolderOwner, kFolderOwner), 0);
    ts::WriteBytes(victim(), "victim's\n");
  }

  fs::path victim() const { return dir_ / "victim" / "conf.xml"; }

  // A link at at (below the test's folder) to to, owned by owner.
  void Plant(const fs::path& at, const fs::path& to, uid_t owner) const {
    fs::create_symlink(to, dir_ / at);
    ASSERT_EQ(::lchown((dir_ / at).c_str(), owner, owner), 0);
  }

  ts::TempDir dir_;
};

std::vector<std::string> Entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Which links are followed: judged in the folder where each is found, at the
// path's end or on the way, alone or in a chain.
TEST_F(SharedFolder, ALinkIsFollowedOnlyAsTheKernelsProtectionWould) {
  const uid_t self = ::geteuid();
  struct Case {
    const char* link;  // planted, below the test's folder
    const char* to;    // relative to the test's folder; absolute when planted
    uid_t owner;
    const char* path;  // what is opened
    bool followed;
  } cases[] = {
      {"sticky/other.xml", "victim/conf.xml", kPlanter, "sticky/other.xml", false},
      {"sticky/own.xml", "victim/conf.xml", self, "sticky/own.xml", true},
      {"owned/owners.xml", "victim/conf.xml", kFolderOwner, "owned/owners.xml", true},
      {"owned/callers.xml", "victim/conf.xml", self, "owned/callers.xml", true},
      {"owned/other.xml", "victim/conf.xml", kPlanter, "owned/other.xml", false},
      {"open/other.xml", "victim/conf.xml", kPlanter, "open/other.xml", true},
      {"group/other.xml", "victim/conf.xml", kPlanter, "group/other.xml", true},
      // A folder's name on the way.
      {"sticky/folder", "victim", kPlanter, "sticky/folder/conf.xml", false},
      {"sticky/own-folder", "victim", self, "sticky/own-folder/conf.xml", true},
      // The caller's link in its own folder, to another user's in a shared one.
      {"chain.xml", "sticky/other.xml", self, "chain.xml", false},
      {"own-chain.xml", "sticky/own.xml", self, "own-chain.xml", true},
  };
  for (const Case& c : cases) Plant(c.link, dir_ / c.to, c.owner);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::wstring path = ts::WidePath(dir_ / c.path);
    errno = 0;
    const OpenedFile opened(path.c_str());
    EXPECT_EQ(opened.state(), c.followed ? PathState::kFile : PathState::kUnreachable);
    if (!c.followed) {
      EXPECT_EQ(errno, EACCES);
    }
    EXPECT_EQ(MeetsRefusedLink(path.c_str()), !c.followed);
    std::wstring resolved;
    EXPECT_EQ(ResolvedPath(path.c_str(), &resolved), c.followed);
    if (c.followed) {
      EXPECT_EQ(resolved, ts::WidePath(fs::canonical(victim())));
    }

    std::unique_ptr<Replacement> replacement = Replacement::Create(path.c_str());
    ASSERT_EQ(replacement != nullptr, c.followed);
    if (c.followed) {
      std::fputs("replaced\n", replacement->stream());
      ASSERT_TRUE(replacement->Commit());
      EXPECT_EQ(ts::ReadBytes(victim()), "replaced\n");
      EXPECT_TRUE(fs::is_symlink(dir_ / c.link));
      ts::WriteBytes(victim(), "victim's\n");
    }
    EXPECT_EQ(ts::ReadBytes(victim()), "victim's\n");
  }
}

// A link that leads to nothing is never where a new file is made, whoever
// owns it; a missing name in a folder reached by a link still takes one.
TEST_F(SharedFolder, NoNewFileIsMadeThroughADanglingLink) {
  const uid_t self = ::geteuid();
  struct Case {
    const char* link;
    const char* to;
    uid_t owner;
    const char* path;
    PathState found;
  } cases[] = {
      {"sticky/new.xml", "victim/created.xml", kPlanter, "sticky/new.xml", PathState::kUnreachable},
      {"sticky/own-new.xml", "victim/created.xml", self, "sticky/own-new.xml", PathState::kMissing},
      {"open/new.xml", "victim/created.xml", kPlanter, "open/new.xml", PathState::kMissing},
      {"chain-new.xml", "sticky/own-new.xml", self, "chain-new.xml", PathState::kMissing},
  };
  for (const Case& c : cases) Plant(c.link, dir_ / c.to, c.owner);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::wstring path = ts::WidePath(dir_ / c.path);
    const OpenedFile opened(path.c_str());
    EXPECT_EQ(opened.state(), c.found);
    errno = 0;
    EXPECT_EQ(Replacement::Create(opened), nullptr);
    EXPECT_EQ(errno, c.found == PathState::kMissing ? ELOOP : 0);
    EXPECT_EQ(Replacement::Create(path.c_str()), nullptr);
    EXPECT_TRUE(fs::is_symlink(dir_ / c.link));
  }
  EXPECT_EQ(Entries(dir_ / "victim"), std::vector<std::string>{"conf.xml"});

  // The folder on the way is a link of the caller's: the name in it is new.
  Plant("sticky/own-folder", dir_ / "victim", self);
  std::unique_ptr<Replacement> made =
      Replacement::Create(ts::WidePath(dir_ / "sticky" / "own-folder" / "made.xml").c_str());
  ASSERT_NE(made, nullptr);
  ASSERT_TRUE(made->Commit());
  EXPECT_EQ(Entries(dir_ / "victim"), (std::vector<std::string>{"conf.xml", "made.xml"}));
}

// A file that another user could have put in a shared folder for the caller
// to take as its own.
TEST_F(SharedFolder, AnotherUsersFileInASharedFolderIsTold) {
  struct Case {
    const char* file;
    uid_t owner;
    bool planted;
  } cases[] = {
      {"sticky/other.json", kPlanter, true},      {"sticky/own.json", ::geteuid(), false},
      {"owned/owners.json", kFolderOwner, false}, {"owned/other.json", kPlanter, true},
      {"open/other.json", kPlanter, false},       {"group/other.json", kPlanter, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ts::WriteBytes(dir_ / c.file, "{}\n");
    ASSERT_EQ(::chown((dir_ / c.file).c_str(), c.owner, c.owner), 0);
    const OpenedFile opened(ts::WidePath(dir_ / c.file).c_str());
    ASSERT_EQ(opened.state(), PathState::kFile);
    EXPECT_EQ(PlantedByAnother(opened), c.planted);
  }
  EXPECT_FALSE(PlantedByAnother(OpenedFile(ts::WidePath(dir_ / "sticky" / "none").c_str())));
}

}  // namespace
}  // namespace mavrelon::port
