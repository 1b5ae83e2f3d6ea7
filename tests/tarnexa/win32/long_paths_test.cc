// A store whose path is longer than MAX_PATH, given plainly or in the "\\?\"
// form: set replaces it, get reads it back.
#include <string>
#include <vector>

#include "tarnexa_fixture.h"
#include "win32/long_path.h"

namespace tarnexa_test {
namespace {

using testing_support::Extended;

using LongStorePathTest = TarnexaTest;

TEST_F(LongStorePathTest, SetAndGetReachAStoreOfAnyLength) {
  // With its ending zero, 259 is the longest path that fits in MAX_PATH (260); the other lengths
  // are past it.
  for (const std::size_t length : {259u, 261u, 300u, 1000u}) {
    const std::wstring path =
        testing_support::LongPath(dir_.path().wstring(), length, L"settings.json");
    const std::wstring folder = path.substr(0, path.rfind(L'\\'));
    for (const std::wstring& given : {path, Extended(path)}) {
      SCOPED_TRACE(std::to_string(length) + (given == path ? " plain" : " \\\\?\\"));
      // Both forms name one file, so the store of the round before is deleted to make the first
      // Set create it anew.
      SetVariable("TARNEXA_STORE", given);
      ::DeleteFileW(Extended(path).c_str());
      const Settings first{0, std::nullopt, 3, 77};
      ASSERT_EQ(Set(first), 1) << "a new store";
      // 77 and then 78, so that a stale read would show.
      EXPECT_EQ(Get()->max_disk_cache_size_mb, 77u);
      ASSERT_EQ(Set(Settings{1, std::nullopt, 5, 78}), 1) << "over the store";
      EXPECT_EQ(Get()->max_disk_cache_size_mb, 78u);
      // Read through the extended path and not through the library, which shows that the bytes
      // landed at exactly this path.
      EXPECT_NE(testing_support::ReadBytes(Extended(path)).find("78"), std::string::npos);
      EXPECT_EQ(testing_support::ReplacementLeftovers(Extended(folder)),
                std::vector<std::wstring>{});
    }
  }
  testing_support::RemoveTree(dir_.path().wstring());
}

}  // namespace
}  // namespace tarnexa_test
