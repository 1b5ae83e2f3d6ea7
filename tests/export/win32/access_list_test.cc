// An export over a file whose access list is narrower than what its folder
// passes on keeps that list exactly: the saved configuration lets nobody in
// whom the file did not.
#include <gtest/gtest.h>

#include <string>

#include "mavrelon.h"
#include "win32/access_list.h"
#include "windows_fixture.h"

namespace windows_test {
namespace {

using testing_support::AccessList;

using AccessListTest = WideFileTest;

TEST_F(AccessListTest, AnExportKeepsTheFilesAccessList) {
  const std::wstring plain = WriteWide(L"plain.xml", "");
  for (const auto& list : testing_support::NarrowLists()) {
    SCOPED_TRACE(list.label);
    const std::wstring path =
        WriteWide(L"config.xml", "<quorvane_configuration>\n</quorvane_configuration>\n");
    ASSERT_TRUE(testing_support::SetAccessList(path, list.sddl));
    const std::string before = AccessList(path);
    ASSERT_NE(AccessList(plain), before) << "a new file in the folder gets the same list";
    ASSERT_EQ(ExportToXml(path.c_str()), 0);
    EXPECT_NE(ReadWide(L"config.xml").find("<wan_optimization>"), std::string::npos);
    EXPECT_EQ(AccessList(path), before);
  }
}

}  // namespace
}  // namespace windows_test
