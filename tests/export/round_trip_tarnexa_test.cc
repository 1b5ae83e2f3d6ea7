// Export, then import, against the real tarnexa store in a temporary folder.
#include <string>

#include <gtest/gtest.h>

#include "files.h"
#include "mavrelon.h"
#include "tarnexa_admin.h"
#include "tarnexa_fixture.h"

namespace {

namespace ts = testing_support;
using tarnexa_test::Settings;

class TarnexaRoundTrip : public tarnexa_test::TarnexaTest {
 protected:
  // Exports `exported` into a host file, stores `before_import`, imports.
  void ExportThenImport(const Settings& exported, const Settings& before_import,
                        const char* partial) {
    ts::WriteBytes(file_, std::string("<quorvane_configuration><partial_configuration>") + partial +
                              "</partial_configuration><general/></quorvane_configuration>");
    ASSERT_EQ(Set(exported), 1);
    ASSERT_EQ(ExportToXml(ts::WidePath(file_).c_str()), 0);
    ASSERT_EQ(Set(before_import), 1);
    ASSERT_EQ(ImportFromXml(ts::WidePath(file_).c_str()), 0);
  }

  std::filesystem::path file_ = dir_ / "quorvane.xml";
};

TEST_F(TarnexaRoundTrip, PartialConfigurationRestoresTheExportedSettings) {
  ExportThenImport({1, std::wstring(L"/var/cache/wan.db"), 5, 300},
                   {0, std::wstring(L"/other/wan.db"), 10, 1}, "1");
  EXPECT_EQ(Get(), (Settings{1, std::wstring(L"/other/wan.db"), 5, 300}));
}

TEST_F(TarnexaRoundTrip, FullConfigurationTakesTheStoresDefaultPath) {
  ExportThenImport({0, std::wstring(L"/var/cache/wan.db"), 12, 4096},
                   {1, std::wstring(L"/other/wan.db"), 1, 1}, "0");
  // The reset stores no path; the store then names its default database.
  EXPECT_EQ(Get(), (Settings{0, DefaultDatabasePath(), 12, 4096}));
}

TEST_F(TarnexaRoundTrip, WithoutComponent8EnabledIsNotRestored) {
  const int none[1] = {0};
  ASSERT_NE(tarnexa_set_installed_components(none, 0), 0);
  ExportThenImport({1, std::wstring(L"/a.db"), 15, 8}, {0, std::wstring(L"/a.db"), 1, 1}, "1");
  EXPECT_EQ(Get(), (Settings{0, std::wstring(L"/a.db"), 15, 8}));
}

TEST_F(TarnexaRoundTrip, AStoreThatCannotBeReadLeavesTheFileAlone) {
  WriteStore("{ not json");
  const std::string original = "<quorvane_configuration/>";
  ts::WriteBytes(file_, original);
  EXPECT_EQ(ExportToXml(ts::WidePath(file_).c_str()), 0);
  EXPECT_EQ(ts::ReadBytes(file_), original);
}

}  // namespace
