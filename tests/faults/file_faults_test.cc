// The host's file changes under a running export: between the load and the
// save (the export gives the host's strings back in between, which is where
// these tests act). The save must not put a file where a folder now is, nor
// lose what it loaded.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fake_host.h"
#include "fault_fixture.h"
#include "files.h"
#include "mavrelon.h"

namespace faults {
namespace {

namespace fs = std::filesystem;
namespace ts = testing_support;

std::function<void()>* during_export = nullptr;

void ActBeforeTheSave(const char* function, bool entering) {
  if (entering && std::string(function) == "cfg_free_wan_acceleration_settings" && during_export)
    (*during_export)();
}

class TargetChanges : public FaultTest {
 protected:
  // The export, with change made while it runs.
  int ExportWhile(std::function<void()> change) {
    during_export = &change;
    fake_host::SetCallObserver(ActBeforeTheSave);
    const int result = ExportToXml(Path().c_str());
    fake_host::SetCallObserver(nullptr);
    during_export = nullptr;
    return result;
  }
};

TEST_F(TargetChanges, AFolderInTheFilesPlaceIsLeftAsItIs) {
  Write(kHostFile);
  EXPECT_EQ(ExportWhile([&] {
              fs::remove(file_);
              fs::create_directory(file_);
              ts::WriteBytes(file_ / "inside.xml", "kept");
            }),
            -1);
  ASSERT_TRUE(fs::is_directory(file_));
  EXPECT_EQ(ts::ReadBytes(file_ / "inside.xml"), "kept");
  EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"quorvane.xml"})
      << "a temporary file was left";
}

// Removed under the export: the file that was loaded is gone, so there is
// nothing to replace; a file made in its place would be a file nobody loaded.
TEST_F(TargetChanges, ARemovedFileIsNotMadeAgain) {
  Write(kHostFile);
  EXPECT_EQ(ExportWhile([&] { fs::remove(file_); }), -1);
  EXPECT_EQ(dir_.Entries(), std::vector<std::string>{});
}

// Another file put in its place is left as it is.
TEST_F(TargetChanges, AFileSwappedInIsLeftAsItIs) {
  Write(kHostFile);
  EXPECT_EQ(ExportWhile([&] {
              ts::WriteBytes(dir_ / "other.xml", "<other/>");
              fs::rename(dir_ / "other.xml", file_);
            }),
            -1);
  EXPECT_EQ(Read(), "<other/>");
  EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"quorvane.xml"});
}

}  // namespace
}  // namespace faults
