// Export, then import, against the real tarnexa store in a temporary folder.
#include <algorithm>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "files.h"
#include "mavrelon.h"
#include "port/port.h"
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

// Exports keep no state, so a host may run them on one thread while another
// imports: each call still gives its own result, warning flag and sections.
TEST_F(TarnexaRoundTrip, ExportsRunBesideImports) {
  constexpr int kRounds = 100;
  // The import stores what the store already holds, so every export writes
  // the same section whenever it runs.
  ASSERT_EQ(Set({0, std::wstring(L"/a.db"), 5, 300}), 1);
  const std::filesystem::path imported = dir_ / "imported.xml";
  ts::WriteBytes(imported,
                 "<quorvane_configuration><partial_configuration>1</partial_configuration>"
                 "<wan_optimization><enabled>yes</enabled><max_disk_cache_size_mb>300"
                 "</max_disk_cache_size_mb></wan_optimization></quorvane_configuration>");
  ts::WriteBytes(file_, "<quorvane_configuration/>");

  std::vector<int> import_results;
  std::vector<std::uint32_t> import_errors;
  std::thread importer([&] {
    const std::wstring path = ts::WidePath(imported);
    for (int i = 0; i < kRounds; ++i) {
      mavrelon::port::SetLastErrorValue(0);
      import_results.push_back(ImportFromXml(path.c_str()));
      import_errors.push_back(mavrelon::port::LastErrorValue());
    }
  });
  std::vector<int> export_results;
  const std::wstring path = ts::WidePath(file_);
  for (int i = 0; i < kRounds; ++i) {
    mavrelon::port::SetLastErrorValue(0);
    export_results.push_back(ExportToXml(path.c_str()));
    // The import's warning flag stays on the import's thread.
    EXPECT_NE(mavrelon::port::LastErrorValue(), std::uint32_t{MAVRELON_ERROR_VALUE_WARNINGS});
  }
  importer.join();

  EXPECT_EQ(import_results, std::vector<int>(kRounds, MAVRELON_OK));
  EXPECT_EQ(import_errors, std::vector<std::uint32_t>(kRounds, MAVRELON_ERROR_VALUE_WARNINGS));
  EXPECT_EQ(export_results, std::vector<int>(kRounds, MAVRELON_OK));
  std::string saved = ts::ReadBytes(file_);
  saved.erase(std::remove(saved.begin(), saved.end(), '\r'), saved.end());  // CR LF on Windows
  const std::string section =
      "<wan_optimization>\n        <enabled>0</enabled>\n        <support_http>1</support_http>\n"
      "        <support_cifs>0</support_cifs>\n        <support_mapi>1</support_mapi>\n        "
      "<support_ftp>0</support_ftp>\n"
      "        <max_disk_cache_size_mb>300</max_disk_cache_size_mb>\n    </wan_optimization>";
  int sections = 0;
  for (auto at = saved.find(section); at != std::string::npos; at = saved.find(section, at + 1))
    ++sections;
  EXPECT_EQ(sections, kRounds) << saved;
  EXPECT_EQ(Get(), (Settings{0, std::wstring(L"/a.db"), 5, 300}));
}

}  // namespace
