// A private folder made, held and removed with all it holds, on both
// platforms: and every operation of it through the fault seam, each failure
// told and nothing of a failed make left behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files.h"
#include "port/fault_seam.h"
#include "port/port.h"
#include "temp_dir.h"

namespace mavrelon::port {
namespace {

namespace fs = std::filesystem;
namespace ts = testing_support;

// What a scratch folder holds in use: files, and a folder with a file.
void Fill(const fs::path& folder) {
  ts::WriteBytes(folder / "store.json", "{}");
  ts::WriteBytes(folder / "empty", "");
  fs::create_directory(folder / "inner");
  ts::WriteBytes(folder / "inner" / "deeper.xml", "<a/>");
  fs::create_directory(folder / "inner" / "nothing");
}

TEST(PrivateFolder, IsMadeHeldAndRemovedWithAllItHolds) {
  ts::TempDir dir;
  const fs::path path = dir / "scratch";
  PrivateFolder folder;
  EXPECT_FALSE(folder.held());
  ASSERT_EQ(MakePrivateFolder(ts::WidePath(path).c_str(), &folder), FolderMade::kMade);
  ASSERT_TRUE(folder.held());
  ASSERT_TRUE(fs::is_directory(path));
  EXPECT_TRUE(folder.TakeOwnerBits());
  Fill(path);

  PrivateFolder moved = std::move(folder);
  EXPECT_FALSE(folder.held());  // NOLINT(bugprone-use-after-move): moved from on purpose
  EXPECT_FALSE(folder.Remove());
  ASSERT_TRUE(moved.Remove()) << LastErrorValue();
  EXPECT_FALSE(moved.held());
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{});
  EXPECT_FALSE(moved.Remove()) << "a second removal has nothing to remove";
}

TEST(PrivateFolder, IsNotMadeWhereSomethingIs) {
  ts::TempDir dir;
  ts::WriteBytes(dir / "file", "kept");
  fs::create_directory(dir / "folder");
  ts::WriteBytes(dir / "folder" / "inside", "kept");
  struct Case {
    const char* name;
    FolderMade made;
  } cases[] = {{"file", FolderMade::kExists},
               {"folder", FolderMade::kExists},
               {"missing/scratch", FolderMade::kFailed},
               {"file/scratch", FolderMade::kFailed}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PrivateFolder folder;
    EXPECT_EQ(MakePrivateFolder(ts::WidePath(dir / c.name).c_str(), &folder), c.made);
    EXPECT_FALSE(folder.held());
  }
  EXPECT_EQ(ts::ReadBytes(dir / "file"), "kept");
  EXPECT_EQ(ts::ReadBytes(dir / "folder" / "inside"), "kept");
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"file", "folder"}));
}

// Each operation failed in turn, until a run meets none: the failure is
// told with the system's error, what stays stays whole, and a removal tried
// again unarmed finishes.
TEST(PrivateFolder, TheSeamReachesEachOperationOfTheRemoval) {
  ts::TempDir dir;
  const fs::path path = dir / "scratch";
  unsigned long failed = 0;
  for (unsigned long nth = 1;; ++nth) {
    SCOPED_TRACE("operation " + std::to_string(nth));
    PrivateFolder folder;
    ASSERT_EQ(MakePrivateFolder(ts::WidePath(path).c_str(), &folder), FolderMade::kMade);
    Fill(path);
    fault_seam::Arm(nth, fault_seam::Fault::kIoError);
    const bool removed = folder.Remove();
    const std::uint32_t error = LastErrorValue();
    fault_seam::Disarm();
    if (!fault_seam::Reached()) {
      EXPECT_TRUE(removed);
      EXPECT_FALSE(fs::exists(path));
      break;
    }
    ++failed;
    EXPECT_FALSE(removed);
    EXPECT_EQ(error, fault_seam::ErrorValueOf(fault_seam::Fault::kIoError));
    EXPECT_TRUE(folder.held());
    ASSERT_TRUE(fs::is_directory(path)) << "the folder went though an operation failed";
    ASSERT_TRUE(folder.Remove());
    EXPECT_FALSE(fs::exists(path));
  }
  // Listing, looking at and removing each entry and the folder itself.
  EXPECT_GE(failed, 10u);
}

TEST(PrivateFolder, AMakeThatFailsAnywhereLeavesNothing) {
  ts::TempDir dir;
  const fs::path path = dir / "scratch";
  unsigned long failed = 0;
  for (unsigned long nth = 1;; ++nth) {
    SCOPED_TRACE("operation " + std::to_string(nth));
    PrivateFolder folder;
    fault_seam::Arm(nth, fault_seam::Fault::kAccessDenied);
    const FolderMade made = MakePrivateFolder(ts::WidePath(path).c_str(), &folder);
    const bool restricted = made == FolderMade::kMade && folder.TakeOwnerBits();
    fault_seam::Disarm();
    if (!fault_seam::Reached()) {
      EXPECT_EQ(made, FolderMade::kMade);
      EXPECT_TRUE(restricted);
      ASSERT_TRUE(folder.Remove());
      break;
    }
    ++failed;
    if (made == FolderMade::kMade) {
      EXPECT_FALSE(restricted);
      ASSERT_TRUE(folder.Remove());
    } else {
      EXPECT_EQ(made, FolderMade::kFailed);
      EXPECT_FALSE(folder.held());
    }
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{});
  }
  EXPECT_GE(failed, 2u);
}

}  // namespace
}  // namespace mavrelon::port
