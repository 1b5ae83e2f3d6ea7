// A chain of folders on POSIX: each new one its owner's alone whatever the
// umask; one on the way is used only when it is reached as the rule for
// links in shared folders allows.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "files.h"
#include "port/port.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
namespace ts = testing_support;
using mavrelon::port::FolderMade;
using mavrelon::port::MakeFolderChain;

constexpr uid_t kOtherUser = 4242;

TEST(FolderChainPosix, EachNewFolderIsItsOwnersAlone) {
  ts::TempDir dir;
  const mode_t mask = ::umask(0);
  const FolderMade made = MakeFolderChain(ts::WidePath(dir / "a" / "b").c_str());
  ::umask(mask);
  EXPECT_EQ(made, FolderMade::kMade);
  for (const fs::path& folder : {dir / "a", dir / "a" / "b"}) {
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u) << folder;
  }
  ts::WriteBytes(dir / "file", "");
  EXPECT_EQ(MakeFolderChain(ts::WidePath(dir / "file" / "c").c_str()), FolderMade::kFailed);
  EXPECT_EQ(errno, ENOTDIR);
}

// In a folder that everyone may write with the sticky bit: another user's
// link on the way is not followed, so nothing is made where it leads; the
// caller's own link, to a folder, is followed.
TEST(FolderChainPosix, AnotherUsersLinkOnTheWayIsNotFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a link to another user needs a privileged test";
  ts::TempDir dir;
  fs::create_directory(dir / "shared");
  ASSERT_EQ(::chmod((dir / "shared").c_str(), 01777), 0);
  fs::create_directory(dir / "victim");
  const fs::path planted = dir / "shared" / "config";
  fs::create_directory_symlink(dir / "victim", planted);
  ASSERT_EQ(::lchown(planted.c_str(), kOtherUser, kOtherUser), 0);
  for (const fs::path& path : {planted, planted / "app" / "deeper"}) {
    SCOPED_TRACE(path.string());
    EXPECT_EQ(MakeFolderChain(ts::WidePath(path).c_str()), FolderMade::kFailed);
    EXPECT_EQ(errno, EACCES);
    EXPECT_TRUE(fs::is_empty(dir / "victim"));
  }
  ASSERT_EQ(::lchown(planted.c_str(), ::geteuid(), ::getegid()), 0);
  EXPECT_EQ(MakeFolderChain(ts::WidePath(planted / "app").c_str()), FolderMade::kMade);
  EXPECT_TRUE(fs::is_directory(dir / "victim" / "app"));
}

}  // namespace
