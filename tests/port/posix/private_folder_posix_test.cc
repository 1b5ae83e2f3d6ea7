// What a private folder's removal leaves of what is not its own: the ends of
// links planted in it, a folder swapped in under its name, the folder that
// holds it; and the folder made closed to others whatever the umask.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files.h"
#include "port/port.h"
#include "temp_dir.h"

namespace mavrelon::port {
namespace {

namespace fs = std::filesystem;
namespace ts = testing_support;

class PrivateFolderPosix : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(outside());
    ts::WriteBytes(outside() / "victim.xml", "victim's");
    fs::create_directory(outside() / "tree");
    ts::WriteBytes(outside() / "tree" / "leaf.xml", "leaf");
    ASSERT_EQ(MakePrivateFolder(ts::WidePath(path()).c_str(), &folder_), FolderMade::kMade);
  }

  fs::path path() const { return dir_ / "scratch"; }
  fs::path outside() const { return dir_ / "outside"; }

  // What is outside is as it was made.
  void ExpectOutsideWhole() const {
    EXPECT_EQ(ts::ReadBytes(outside() / "victim.xml"), "victim's");
    EXPECT_EQ(ts::ReadBytes(outside() / "tree" / "leaf.xml"), "leaf");
  }

  ts::TempDir dir_;
  PrivateFolder folder_;
};

TEST_F(PrivateFolderPosix, LinksPlantedInItGoAsLinks) {
  struct Planted {
    const char* at;
    fs::path to;
  } planted[] = {{"file-link", outside() / "victim.xml"},
                 {"folder-link", outside() / "tree"},
                 {"relative-link", "../outside/tree"},
                 {"dangling", dir_ / "nothing"},
                 {"inner/deep-link", outside() / "tree"}};
  fs::create_directory(path() / "inner");
  for (const Planted& p : planted) fs::create_symlink(p.to, path() / p.at);
  ASSERT_TRUE(folder_.Remove());
  EXPECT_FALSE(fs::exists(fs::symlink_status(path())));
  ExpectOutsideWhole();
  EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"outside"});
}

// Moved away after it was made, and another folder put under its name: the
// one held is emptied wherever it is now, and the other one keeps all it
// holds, itself included.
TEST_F(PrivateFolderPosix, AFolderSwappedInUnderItsNameIsLeftAsItIs) {
  ts::WriteBytes(path() / "store.json", "ours");
  fs::rename(path(), dir_ / "moved");
  fs::create_directory(path());
  ts::WriteBytes(path() / "other.json", "other's");
  fs::create_directory(path() / "sub");
  ts::WriteBytes(path() / "sub" / "kept", "kept");

  errno = 0;
  EXPECT_FALSE(folder_.Remove());
  EXPECT_EQ(errno, ESTALE);
  EXPECT_EQ(ts::ReadBytes(path() / "other.json"), "other's");
  EXPECT_EQ(ts::ReadBytes(path() / "sub" / "kept"), "kept");
  ASSERT_TRUE(fs::is_directory(dir_ / "moved"));
  EXPECT_TRUE(fs::is_empty(dir_ / "moved"));

  // An empty one, which the system would let go, is not taken for it either.
  fs::rename(path(), dir_ / "other");
  fs::create_directory(path());
  EXPECT_FALSE(folder_.Remove());
  EXPECT_TRUE(fs::is_directory(path()));
  fs::remove(path());

  // A link to the other folder in its place is not followed either.
  fs::create_directory_symlink(dir_ / "other", path());
  EXPECT_FALSE(folder_.Remove());
  EXPECT_TRUE(fs::is_symlink(path()));
  EXPECT_EQ(ts::ReadBytes(dir_ / "other" / "sub" / "kept"), "kept");
}

// The folder that holds it moved away after it was made, and a link put in
// its place to a folder with another "scratch" in it: what is held goes, from
// where it is, and the other "scratch" keeps what it holds.
TEST_F(PrivateFolderPosix, ItsParentSwappedForALinkLeadsNowhereElse) {
  ts::WriteBytes(path() / "store.json", "ours");
  const fs::path held = dir_.path().string() + ".held";
  fs::rename(dir_.path(), held);
  fs::create_directory_symlink(held / "outside", dir_.path());
  fs::create_directory(held / "outside" / "scratch");
  ts::WriteBytes(held / "outside" / "scratch" / "kept", "kept");
  const bool removed = folder_.Remove();
  fs::remove(dir_.path());
  fs::rename(held, dir_.path());
  EXPECT_TRUE(removed) << "the folder goes from where it is";
  EXPECT_FALSE(fs::exists(path()));
  EXPECT_EQ(ts::ReadBytes(outside() / "scratch" / "kept"), "kept");
  ExpectOutsideWhole();
}

TEST_F(PrivateFolderPosix, IsClosedToOthersWhateverTheUmask) {
  ASSERT_TRUE(folder_.Remove());
  for (const mode_t mask : {mode_t{0}, mode_t{022}, mode_t{0777}}) {
    SCOPED_TRACE(mask);
    const mode_t before = ::umask(mask);
    PrivateFolder folder;
    const FolderMade made = MakePrivateFolder(ts::WidePath(path()).c_str(), &folder);
    ::umask(before);
    ASSERT_EQ(made, FolderMade::kMade);
    struct stat info;
    ASSERT_EQ(::stat(path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700 & ~mask);
    ASSERT_TRUE(folder.TakeOwnerBits());
    ASSERT_EQ(::stat(path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    ASSERT_TRUE(folder.Remove());
  }
}

TEST_F(PrivateFolderPosix, ALinkAtItsNameIsNotMadeThrough) {
  ASSERT_TRUE(folder_.Remove());
  fs::create_directory_symlink(outside() / "tree", path());
  PrivateFolder folder;
  EXPECT_EQ(MakePrivateFolder(ts::WidePath(path()).c_str(), &folder), FolderMade::kExists);
  fs::remove(path());
  fs::create_symlink(dir_ / "nothing", path());
  EXPECT_EQ(MakePrivateFolder(ts::WidePath(path()).c_str(), &folder), FolderMade::kExists);
  EXPECT_FALSE(fs::exists(dir_ / "nothing"));
  EXPECT_FALSE(folder.held());
  ExpectOutsideWhole();
}

}  // namespace
}  // namespace mavrelon::port
