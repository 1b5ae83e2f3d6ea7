// The DLLs as a Windows host meets them: mavrelon.dll loaded beside the
// stand-in tarnexa.dll, its last-error value seen by the caller, and the
// version resources that Explorer shows (the tool carries one too).
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files.h"
#include "shared_library.h"
#include "temp_dir.h"

namespace {

using testing_support::SharedLibrary;
using ImportFn = int(const wchar_t*);

class HostDllTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The stand-in keeps its store and log where the test says.
    ::SetEnvironmentVariableW(L"TARNEXA_STORE", (dir_ / L"settings.json").wstring().c_str());
    ::SetEnvironmentVariableW(L"TARNEXA_LOG", (dir_ / L"QV_CONFIGD.log").wstring().c_str());
  }
  void TearDown() override {
    ::SetEnvironmentVariableW(L"TARNEXA_STORE", nullptr);
    ::SetEnvironmentVariableW(L"TARNEXA_LOG", nullptr);
  }

  std::wstring Write(const std::string& xml) {
    testing_support::WriteBytes(dir_ / L"config.xml", xml);
    return (dir_ / L"config.xml").wstring();
  }

  testing_support::TempDir dir_;
};

// The value warning is set last by the module; nothing on the way back
// through the host library's log close may overwrite it.
TEST_F(HostDllTest, CallerSeesLastError87AfterAnImportWithWarnings) {
  SharedLibrary module(testing_support::ModulePath());
  ASSERT_TRUE(module.loaded()) << module.error();
  auto* import = module.Get<ImportFn>("ImportFromXml");
  ASSERT_NE(import, nullptr);

  const std::wstring clean = Write(
      "<quorvane_configuration><wan_optimization><support_ftp>1</support_ftp>"
      "</wan_optimization></quorvane_configuration>");
  ::SetLastError(12345);
  EXPECT_EQ(import(clean.c_str()), 0);
  EXPECT_NE(::GetLastError(), 87u);

  const std::wstring warned = Write(
      "<quorvane_configuration><wan_optimization><support_ftp>2</support_ftp>"
      "</wan_optimization></quorvane_configuration>");
  ::SetLastError(0);
  EXPECT_EQ(import(warned.c_str()), 0);
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// One string of a DLL's version resource, in US English and UTF-16.
std::wstring VersionString(const std::vector<char>& info, const wchar_t* name) {
  void* value = nullptr;
  UINT length = 0;
  const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
  if (!::VerQueryValueW(info.data(), key.c_str(), &value, &length) || length == 0) return {};
  return std::wstring(static_cast<const wchar_t*>(value), length - 1);
}

TEST(VersionResource, TheDllsAndTheToolCarryTheProjectVersion) {
  const std::wstring expected_text = std::to_wstring(MAVRELON_VERSION_MAJOR) + L"." +
                                     std::to_wstring(MAVRELON_VERSION_MINOR) + L"." +
                                     std::to_wstring(MAVRELON_VERSION_PATCH);
  for (const wchar_t* dll : {L"mavrelon.dll", L"tarnexa.dll", L"quorvane-config.exe"}) {
    SCOPED_TRACE(std::filesystem::path(dll).string());
    const std::wstring path = (testing_support::ModulePath().parent_path() / dll).wstring();
    const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), nullptr);
    ASSERT_NE(size, 0u) << "no version resource, error " << ::GetLastError();
    std::vector<char> info(size);
    ASSERT_TRUE(::GetFileVersionInfoW(path.c_str(), 0, size, info.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(::VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwFileVersionMS, (MAVRELON_VERSION_MAJOR << 16u) | MAVRELON_VERSION_MINOR);
    EXPECT_EQ(fixed->dwFileVersionLS, MAVRELON_VERSION_PATCH << 16u);
    const bool program = std::wstring(dll).find(L".exe") != std::wstring::npos;
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(program ? VFT_APP : VFT_DLL));

    EXPECT_EQ(VersionString(info, L"OriginalFilename"), dll);
    EXPECT_EQ(VersionString(info, L"FileVersion"), expected_text);
    EXPECT_EQ(VersionString(info, L"ProductVersion"), expected_text);
    EXPECT_FALSE(VersionString(info, L"FileDescription").empty());
  }
}

}  // namespace
