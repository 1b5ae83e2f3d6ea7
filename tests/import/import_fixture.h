// A fixture for imports against the recording fake host: each test starts
// from a freshly loaded module and a default store, and ends by checking
// what every import must leave behind.
#ifndef MAVRELON_TESTS_IMPORT_FIXTURE_H_
#define MAVRELON_TESTS_IMPORT_FIXTURE_H_

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "fake_host.h"
#include "files.h"
#include "import/import_state.h"
#include "mavrelon.h"
#include "port/port.h"
#include "temp_dir.h"

namespace mavrelon {

struct ImportOutcome {
  int result;
  std::uint32_t last_error;  // as the host reads it right after the call
};

class ImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_host::Reset();
    ResetImportState();
  }

  void TearDown() override {
    EXPECT_EQ(RunningImport(), nullptr);
    EXPECT_EQ(fake_host::OpenSessions(), 0);
    EXPECT_EQ(fake_host::OutstandingStrings(), 0) << "a string from cfg_get was never released";
    EXPECT_TRUE(fake_host::Errors().empty()) << fake_host::Errors().front();
    ResetImportState();
  }

  std::wstring Write(const std::string& xml, const std::string& name = "config.xml") {
    testing_support::WriteBytes(dir_ / name, xml);
    return testing_support::WidePath(dir_ / name);
  }

  ImportOutcome Import(const std::string& xml) { return ImportPath(Write(xml)); }

  ImportOutcome ImportPath(const std::wstring& path) {
    port::SetLastErrorValue(0);
    const int result = ImportFromXml(path.c_str());
    return {result, port::LastErrorValue()};
  }

  ImportOutcome TempImport(const std::string& xml) {
    const std::wstring path = Write(xml);
    port::SetLastErrorValue(0);
    const int result = AdvancedOp(path.c_str(), L"mxq_temp_import");
    return {result, port::LastErrorValue()};
  }

  static std::vector<std::wstring> LogTexts() {
    std::vector<std::wstring> texts;
    for (const auto& line : fake_host::LogLines()) texts.push_back(line.text);
    return texts;
  }

  static fake_host::Settings LastStored() {
    const auto calls = fake_host::SetCalls();
    EXPECT_FALSE(calls.empty());
    return calls.empty() ? fake_host::Settings{} : calls.back();
  }

  static constexpr const wchar_t* kNotFound = L"The mavrelon module configuration was not found.";

  testing_support::TempDir dir_;
};

// A host file with the given text inside its wan_optimization section.
inline std::string WithSection(const std::string& inner, const std::string& before = "") {
  return "<?xml version=\"1.0\"?>\n<quorvane_configuration>\n" + before + "  <wan_optimization>\n" +
         inner + "  </wan_optimization>\n</quorvane_configuration>\n";
}

}  // namespace mavrelon

#endif  // MAVRELON_TESTS_IMPORT_FIXTURE_H_
