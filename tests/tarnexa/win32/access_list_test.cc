// A store whose access list is narrower than what its folder passes on keeps
// that list exactly when it is written again: the swap that never leaves
// the store missing copies the list too.
#include <string>

#include "tarnexa_fixture.h"
#include "win32/access_list.h"

namespace tarnexa_test {
namespace {

using testing_support::AccessList;

using StoreAccessListTest = TarnexaTest;

TEST_F(StoreAccessListTest, WritingTheStoreKeepsItsAccessList) {
  ASSERT_EQ(Set(Settings{0, std::nullopt, 3, 77}), 1) << "a new store";
  const std::wstring store = StorePath().wstring();
  const std::string made = AccessList(store);
  unsigned size = 78;
  for (const auto& list : testing_support::NarrowLists()) {
    SCOPED_TRACE(list.label);
    ASSERT_TRUE(testing_support::SetAccessList(store, list.sddl));
    const std::string before = AccessList(store);
    ASSERT_NE(made, before) << "a new store gets the same list";
    ASSERT_EQ(Set(Settings{1, std::nullopt, 5, size}), 1);
    EXPECT_EQ(Get()->max_disk_cache_size_mb, size);
    EXPECT_EQ(AccessList(store), before);
    ++size;
  }
}

}  // namespace
}  // namespace tarnexa_test
