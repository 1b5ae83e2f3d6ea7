// One store, two names: a symbolic link to the store and the store itself
// must be guarded by one lock, or their writers lose each other's writes.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tarnexa/locations.h"
#include "tarnexa_admin.h"
#include "tarnexa_fixture.h"

namespace tarnexa_test {
namespace {

using testing_support::WidePath;

using StoreLockTest = TarnexaTest;

TEST_F(StoreLockTest, ALinkAndItsTargetShareOneLock) {
  fs::create_directories(StoreFolder());
  fs::create_directory(dir_ / "links");
  fs::create_symlink(StorePath(), dir_ / "links" / "store.json");
  const std::wstring lock = WidePath(StorePath()) + L".lock";
  EXPECT_EQ(tarnexa::LockPathFor(WidePath(dir_ / "links" / "store.json")), lock);
  EXPECT_EQ(tarnexa::LockPathFor(WidePath(StorePath())), lock);  // before the store exists

  // A new store is never made through a link, so the transaction through
  // one needs the store there.
  WriteStore("{}\n");
  SetVariable("TARNEXA_STORE", dir_ / "links" / "store.json");
  tarnexa_store_transaction* through_link = tarnexa_begin_store_transaction();
  ASSERT_NE(through_link, nullptr);
  SetVariable("TARNEXA_STORE", StorePath());
  std::atomic<bool> locked{false};
  std::thread other([&locked] {
    tarnexa_store_transaction* direct = tarnexa_begin_store_transaction();
    locked = direct != nullptr;
    tarnexa_end_store_transaction(direct);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(locked) << "the target's lock was taken while the link's was held";
  tarnexa_end_store_transaction(through_link);
  other.join();
  EXPECT_TRUE(locked);
}

TEST_F(StoreLockTest, AResultEqualToTheStoreIsNotWritten) {
  ASSERT_EQ(Set({0, L"/db", 1, 2}), 1);
  const fs::path copy = dir_ / "copy.json";
  const fs::path second_name = dir_ / "second_name";
  fs::create_hard_link(StorePath(), second_name);  // a replacement would split it
  tarnexa_store_transaction* transaction = tarnexa_begin_store_transaction();
  ASSERT_NE(transaction, nullptr);
  ASSERT_EQ(tarnexa_copy_store_to(transaction, WidePath(copy).c_str()), 1);
  EXPECT_EQ(tarnexa_replace_store_from(transaction, WidePath(copy).c_str()), 2);
  tarnexa_end_store_transaction(transaction);
  EXPECT_TRUE(fs::equivalent(StorePath(), second_name));
}

}  // namespace
}  // namespace tarnexa_test
