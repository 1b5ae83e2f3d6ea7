// Paths longer than MAX_PATH, given plainly or in the "\\?\" form: a host may
// name any path that the file system takes, and both entry points reach it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mavrelon.h"
#include "win32/long_path.h"
#include "windows_fixture.h"

namespace windows_test {
namespace {

using testing_support::Extended;

// The root holds only a line break, so a later match on the size element can come only from the
// export.
constexpr char kHostFile[] = "<quorvane_configuration>\n</quorvane_configuration>\n";

using LongPathTest = WideFileTest;

TEST_F(LongPathTest, ImportAndExportReachAPathOfAnyLength) {
  // MAX_PATH is 260 with the terminator, so 259 is the longest plain path that fits it; 261, 300
  // and 1000 are beyond it.
  for (const std::size_t length : {259u, 261u, 300u, 1000u}) {
    const std::wstring path = testing_support::LongPath(dir_.path().wstring(), length);
    const std::wstring folder = path.substr(0, path.rfind(L'\\'));
    for (const std::wstring& given : {path, Extended(path)}) {
      SCOPED_TRACE(std::to_string(length) + (given == path ? " plain" : " \\\\?\\"));
      testing_support::WriteBytes(Extended(path), kHostFile);
      ASSERT_EQ(ExportToXml(given.c_str()), 0);
      const std::string saved = testing_support::ReadBytes(Extended(path));
      EXPECT_NE(saved.find("<max_disk_cache_size_mb>1024</max_disk_cache_size_mb>"),
                std::string::npos);
      // Cleared so that 1024 can come back only from the file. The import also restores the value
      // that the next round's export must write.
      fake_host::SetStored({0, std::nullopt, 0, 0});
      EXPECT_EQ(ImportPath(given).result, 0);
      EXPECT_EQ(LastStored().max_disk_cache_size_mb, 1024u);

      // With no file there, the export must create one. It has no root to go under, so the section
      // starts at byte 0.
      ASSERT_TRUE(::DeleteFileW(Extended(path).c_str()));
      EXPECT_EQ(ExportToXml(given.c_str()), 0) << "a new file";
      EXPECT_EQ(testing_support::ReadBytes(Extended(path)).rfind("<wan_optimization>", 0), 0u);
      EXPECT_EQ(testing_support::ReplacementLeftovers(Extended(folder)),
                std::vector<std::wstring>{});
    }
  }
  testing_support::RemoveTree(dir_.path().wstring());
}

}  // namespace
}  // namespace windows_test
