// What the fault tests share: a host's file with everything the walk and the
// printer meet, a folder to put it in, and the checks that every call must
// pass whatever went wrong on the way.
#ifndef MAVRELON_TESTS_FAULTS_FAULT_FIXTURE_H_
#define MAVRELON_TESTS_FAULTS_FAULT_FIXTURE_H_

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fake_host.h"
#include "files.h"
#include "import/import_state.h"
#include "temp_dir.h"

namespace faults {

// A declaration, a comment, attributes in both quotes, a reference, CDATA,
// another module's section, and the module's own: a full configuration with
// a bad flag value and a database path.
constexpr const char* kHostFile =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!-- endpoint policy -->\n"
    "<quorvane_configuration version=\"7\">\n"
    "    <partial_configuration>0</partial_configuration>\n"
    "    <web_filter mode='strict' note=\"a &amp; b\">\n"
    "        <rule id=\"1\">*.example.net</rule>\n"
    "        <script><![CDATA[if (a < b) run();]]></script>\n"
    "    </web_filter>\n"
    "    <wan_optimization>\n"
    "        <enabled>yes</enabled>\n"
    "        <support_http>1</support_http>\n"
    "        <support_ftp>0</support_ftp>\n"
    "        <max_disk_cache_size_mb>512</max_disk_cache_size_mb>\n"
    "        <database_path>D:\\wan\\cache.db</database_path>\n"
    "    </wan_optimization>\n"
    "</quorvane_configuration>\n";

// What any import or export must leave, failed or not: no log session open,
// every string of the host given back, no misuse of the host, and no import
// still running. (An import's path lives only as long as the import; under
// AddressSanitizer a write past it stops the import where it happens.)
inline void ExpectNothingLeftOpen() {
  EXPECT_EQ(fake_host::OpenSessions(), 0);
  EXPECT_EQ(fake_host::OutstandingStrings(), 0);
  EXPECT_TRUE(fake_host::Errors().empty()) << fake_host::Errors().front();
  EXPECT_EQ(mavrelon::RunningImport(), nullptr);
}

class FaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_host::Reset();
    mavrelon::ResetImportState();
  }
  void TearDown() override {
    ExpectNothingLeftOpen();
    mavrelon::ResetImportState();
  }

  std::wstring Path() const { return testing_support::WidePath(file_); }
  void Write(const std::string& bytes) const { testing_support::WriteBytes(file_, bytes); }
  std::string Read() const { return testing_support::ReadBytes(file_); }

  testing_support::TempDir dir_;
  const std::filesystem::path file_ = dir_ / "quorvane.xml";
};

}  // namespace faults

#endif  // MAVRELON_TESTS_FAULTS_FAULT_FIXTURE_H_
