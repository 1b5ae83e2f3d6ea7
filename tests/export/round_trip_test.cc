// Export, then import the same file: the settings come back.
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "fake_host.h"
#include "files.h"
#include "mavrelon.h"
#include "temp_dir.h"

namespace {

namespace ts = testing_support;

struct RoundTripCase {
  fake_host::Settings exported;
  std::uint32_t imported_protocols;  // a mask of 0 comes back as all four
  std::uint32_t imported_size;       // read back as a signed int: 2147483647 at most
};

class RoundTrip : public ::testing::TestWithParam<RoundTripCase> {
 protected:
  void SetUp() override { fake_host::Reset(); }

  // Exports the case's settings into a host file that says whether it is a
  // partial configuration, then stores other settings and imports the file.
  void ExportThenImport(const char* partial) {
    ts::WriteBytes(file_, std::string("<quorvane_configuration><partial_configuration>") + partial +
                              "</partial_configuration></quorvane_configuration>");
    fake_host::SetStored(GetParam().exported);
    ASSERT_EQ(ExportToXml(ts::WidePath(file_).c_str()), 0);
    fake_host::SetStored(kOther);
    ASSERT_EQ(ImportFromXml(ts::WidePath(file_).c_str()), 0);
    EXPECT_TRUE(fake_host::Errors().empty());
    EXPECT_EQ(fake_host::OutstandingStrings(), 0);
  }

  static inline const fake_host::Settings kOther{0, std::wstring(L"E:\\other.db"), 2, 9};
  ts::TempDir dir_;
  std::filesystem::path file_ = dir_ / "quorvane.xml";
};

TEST_P(RoundTrip, PartialConfigurationKeepsTheStoredPath) {
  ExportThenImport("1");
  const fake_host::Settings& exported = GetParam().exported;
  EXPECT_EQ(fake_host::Stored(),
            (fake_host::Settings{exported.enabled, kOther.database_path,
                                 GetParam().imported_protocols, GetParam().imported_size}));
}

TEST_P(RoundTrip, FullConfigurationTakesThePathTheResetLeaves) {
  ExportThenImport("0");
  const fake_host::Settings& exported = GetParam().exported;
  // The fake's store gives back the all-zero record it was reset to: no path.
  EXPECT_EQ(fake_host::Stored(),
            (fake_host::Settings{exported.enabled, std::nullopt, GetParam().imported_protocols,
                                 GetParam().imported_size}));
}

INSTANTIATE_TEST_SUITE_P(
    Settings, RoundTrip,
    ::testing::Values(RoundTripCase{{1, std::wstring(L"C:\\a.db"), 15, 1024}, 15, 1024},
                      RoundTripCase{{0, std::wstring(L"C:\\a.db"), 5, 0}, 5, 0},
                      RoundTripCase{{1, std::nullopt, 10, 2147483647u}, 10, 2147483647u},
                      RoundTripCase{{1, std::nullopt, 8, 4294967295u}, 8, 2147483647u},
                      RoundTripCase{{0, std::nullopt, 0, 77}, 15, 77}));

}  // namespace
