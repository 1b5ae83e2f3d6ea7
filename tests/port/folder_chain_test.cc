// A chain of folders made from the top down: each missing one made, each one
// there used when it is a folder; a failure of any operation stops the chain.
#include <gtest/gtest.h>

#include <filesystem>

#include "files.h"
#include "port/fault_seam.h"
#include "port/port.h"
#include "seam_count.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
namespace seam = mavrelon::port::fault_seam;
namespace ts = testing_support;
using mavrelon::port::FolderMade;
using mavrelon::port::MakeFolderChain;

TEST(FolderChain, MakesWhatIsMissingAndUsesWhatIsThere) {
  ts::TempDir dir;
  const fs::path deepest = dir / "a" / "b" / "c";
  EXPECT_EQ(MakeFolderChain(ts::WidePath(deepest).c_str()), FolderMade::kMade);
  EXPECT_TRUE(fs::is_directory(deepest));
  EXPECT_EQ(MakeFolderChain(ts::WidePath(deepest).c_str()), FolderMade::kExists);
  EXPECT_EQ(MakeFolderChain(ts::WidePath(dir / "a" / "d").c_str()), FolderMade::kMade);
  EXPECT_EQ(MakeFolderChain(ts::WidePath(dir.path()).c_str()), FolderMade::kExists);
  EXPECT_EQ(MakeFolderChain(L""), FolderMade::kFailed);

  // Something else on the way, or at the end, is no folder of the chain.
  ts::WriteBytes(dir / "a" / "file", "");
  for (const fs::path& path : {dir / "a" / "file", dir / "a" / "file" / "e"}) {
    SCOPED_TRACE(path.string());
    EXPECT_EQ(MakeFolderChain(ts::WidePath(path).c_str()), FolderMade::kFailed);
    EXPECT_TRUE(fs::is_regular_file(dir / "a" / "file"));
  }
}

// Whichever operation fails, the chain stops there: the call says it failed
// and the last folder is not there, or it says the chain is made and it is.
TEST(FolderChain, AFailedOperationStopsTheChain) {
  ts::TempDir dir;
  const fs::path deepest = dir / "a" / "b" / "c";
  const unsigned long operations = port_tests::SeamOperations(
      [&] { ASSERT_EQ(MakeFolderChain(ts::WidePath(deepest).c_str()), FolderMade::kMade); });
  EXPECT_GE(operations, 3u) << "each new folder is an operation";
  unsigned long failed = 0;
  for (unsigned long nth = 1; nth <= operations; ++nth) {
    fs::remove_all(dir / "a");
    seam::Arm(nth, seam::Fault::kIoError);
    const FolderMade made = MakeFolderChain(ts::WidePath(deepest).c_str());
    const std::uint32_t why = mavrelon::port::LastErrorValue();
    seam::Disarm();
    ASSERT_TRUE(seam::Reached()) << nth;
    if (made == FolderMade::kFailed) {
      ++failed;
      EXPECT_EQ(why, seam::ErrorValueOf(seam::Fault::kIoError)) << "operation " << nth;
      EXPECT_FALSE(fs::exists(deepest)) << "operation " << nth;
    } else {
      EXPECT_TRUE(fs::is_directory(deepest)) << "operation " << nth;
    }
  }
  // The making of the three new folders at least.
  EXPECT_GE(failed, 3u);
}

}  // namespace
