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

  // What an undisturbed export of kHostFile writes.
  std::string Undisturbed() {
    ts::TempDir other;
    ts::WriteBytes(other / "quorvane.xml", kHostFile);
    EXPECT_EQ(ExportToXml(ts::WidePath(other / "quorvane.xml").c_str()), 0);
    return ts::ReadBytes(other / "quorvane.xml");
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

// Removed under the export: the save brings back all that was loaded, with
// the section, as if nothing had happened.
TEST_F(TargetChanges, ARemovedFileComesBackWhole) {
  const std::string expected = Undisturbed();
  fake_host::Reset();
  Write(kHostFile);
  EXPECT_EQ(ExportWhile([&] { fs::remove(file_); }), 0);
  EXPECT_EQ(Read(), expected);
  EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"quorvane.xml"});
}

}  // namespace
}  // namespace faults
