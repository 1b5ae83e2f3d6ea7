// Installed components: the module's query and the tools' list functions.
#include <nlohmann/json.hpp>

#include <vector>

#include "tarnexa_admin.h"
#include "tarnexa_fixture.h"

namespace tarnexa_test {
namespace {

using ComponentsTest = TarnexaTest;

// Asks twice: a null buffer with capacity 0 gives the count, then a list of that size is filled. A
// failed query comes back as {-1}.
std::vector<int> Installed() {
  const int count = tarnexa_get_installed_components(nullptr, 0);
  if (count < 0) return {-1};
  std::vector<int> list(static_cast<std::size_t>(count));
  EXPECT_EQ(tarnexa_get_installed_components(list.data(), count), count);
  return list;
}

TEST_F(ComponentsTest, WithoutAListOnlyComponentEightIsInstalled) {
  EXPECT_EQ(Installed(), std::vector<int>{8});
  EXPECT_NE(IsComponentInstalled(8), 0);
  EXPECT_EQ(IsComponentInstalled(3), 0);
  // A store without a component list must give the same default as no list at all.
  WriteStore(R"({"wan_acceleration": {"enabled": 0}})");
  EXPECT_EQ(Installed(), std::vector<int>{8});
}

TEST_F(ComponentsTest, SetReplacesTheList) {
  const int list[] = {3, 8, 12};
  ASSERT_NE(tarnexa_set_installed_components(list, 3), 0);
  EXPECT_EQ(Installed(), (std::vector<int>{3, 8, 12}));
  EXPECT_NE(IsComponentInstalled(12), 0);
  EXPECT_EQ(IsComponentInstalled(4), 0);
  // The raw JSON is read as well, which pins the key's name and the list's form on disk, not just
  // the round trip.
  EXPECT_EQ(nlohmann::json::parse(StoreBytes()).at("installed_components"),
            nlohmann::json::array({3, 8, 12}));

  // A shorter list shows that old entries are dropped rather than merged, and that a negative
  // number is kept as given.
  const int other[] = {-5};
  ASSERT_NE(tarnexa_set_installed_components(other, 1), 0);
  EXPECT_EQ(Installed(), std::vector<int>{-5});
  EXPECT_EQ(IsComponentInstalled(8), 0);
}

TEST_F(ComponentsTest, AnEmptyListMeansNothingIsInstalled) {
  // Null is accepted with a count of 0. The stored empty list differs from an absent one, which
  // would read as {8}.
  ASSERT_NE(tarnexa_set_installed_components(nullptr, 0), 0);
  EXPECT_EQ(tarnexa_get_installed_components(nullptr, 0), 0);
  EXPECT_EQ(IsComponentInstalled(8), 0);
}

TEST_F(ComponentsTest, GetCopiesAtMostCapacity) {
  const int list[] = {1, 2, 3};
  ASSERT_NE(tarnexa_set_installed_components(list, 3), 0);
  int out[3] = {-1, -1, -1};
  // The full count of 3 comes back although only two entries fit, and out[2] keeps its -1.
  EXPECT_EQ(tarnexa_get_installed_components(out, 2), 3);
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[1], 2);
  EXPECT_EQ(out[2], -1);
  // A negative capacity still gives the count.
  EXPECT_EQ(tarnexa_get_installed_components(out, -4), 3);
  EXPECT_EQ(out[0], 1);
}

TEST_F(ComponentsTest, BadArgumentsAreRefused) {
  const int list[] = {8};
  EXPECT_EQ(tarnexa_set_installed_components(list, -1), 0);
  EXPECT_EQ(tarnexa_set_installed_components(nullptr, 2), 0);
  // A refused call must not even create the store.
  EXPECT_FALSE(fs::exists(StorePath()));
}

// Both parts live in one store, so each write has to carry the other's part over.
TEST_F(ComponentsTest, SettingsAndComponentsKeepEachOther) {
  ASSERT_EQ(Set({0, L"/db", 1, 2}), 1);
  const int list[] = {4};
  ASSERT_NE(tarnexa_set_installed_components(list, 1), 0);
  EXPECT_EQ(Get(), (Settings{0, L"/db", 1, 2}));
  ASSERT_EQ(Set({1, L"/other", 3, 4}), 1);
  EXPECT_EQ(Installed(), std::vector<int>{4});
}

}  // namespace
}  // namespace tarnexa_test
