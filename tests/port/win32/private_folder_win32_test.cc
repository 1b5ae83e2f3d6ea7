// A private folder held on Windows: while it is, nobody can move it away or
// remove it, so its path keeps meaning the folder made until it goes.
#include <windows.h>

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

TEST(PrivateFolderWin32, WhileHeldItCannotBeMovedOrRemoved) {
  ts::TempDir dir;
  const fs::path path = dir / "scratch";
  PrivateFolder folder;
  ASSERT_EQ(MakePrivateFolder(ts::WidePath(path).c_str(), &folder), FolderMade::kMade);
  ts::WriteBytes(path / "store.json", "ours");
  const std::wstring moved = ts::WidePath(dir / "moved");
  EXPECT_FALSE(::MoveFileExW(ts::WidePath(path).c_str(), moved.c_str(), 0));
  EXPECT_FALSE(::RemoveDirectoryW(ts::WidePath(path).c_str()));
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"scratch"});
  ASSERT_TRUE(folder.Remove());
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{});
}

// A symbolic link inside leads to a folder outside, which keeps what it holds.
TEST(PrivateFolderWin32, AReparsePointInsideGoesAsItself) {
  ts::TempDir dir;
  fs::create_directory(dir / "outside");
  ts::WriteBytes(dir / "outside" / "victim.xml", "victim's");
  const fs::path path = dir / "scratch";
  PrivateFolder folder;
  ASSERT_EQ(MakePrivateFolder(ts::WidePath(path).c_str(), &folder), FolderMade::kMade);
  if (!::CreateSymbolicLinkW(
          ts::WidePath(path / "link").c_str(), ts::WidePath(dir / "outside").c_str(),
          SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE))
    GTEST_SKIP() << "no symbolic link can be made here: " << ::GetLastError();
  const DWORD attributes = ::GetFileAttributesW(ts::WidePath(path / "link").c_str());
  ASSERT_NE(attributes & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
  ASSERT_TRUE(folder.Remove());
  EXPECT_EQ(ts::ReadBytes(dir / "outside" / "victim.xml"), "victim's");
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"outside"});
}

}  // namespace
}  // namespace mavrelon::port
