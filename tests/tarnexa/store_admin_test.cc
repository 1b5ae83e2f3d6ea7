// The tools' writes of the store: changes of some fields, and transactions
// that replace the store with a file's content under its lock.
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "tarnexa/settings_codec.h"
#include "tarnexa_admin.h"
#include "tarnexa_fixture.h"

namespace tarnexa_test {
namespace {

using nlohmann::json;
using testing_support::ReadBytes;
using testing_support::WidePath;
using testing_support::WriteBytes;

// Asks twice: the call with null gives the size to allocate, the second fills the buffer. A size
// of zero, or a second call that writes nothing, gives an empty string, so callers can compare
// with L"" and need no other check. The return reads up to the first zero unit.
std::wstring LastStoreError() {
  std::vector<wchar_t> buffer(tarnexa_last_store_error(nullptr, 0));
  if (buffer.empty() || tarnexa_last_store_error(buffer.data(), buffer.size()) == 0) return L"";
  return buffer.data();
}

using ChangeTest = TarnexaTest;

// A field left alone keeps what the store holds, absence (the default)
// included, so that a later default still applies.
TEST_F(ChangeTest, WritesOnlyTheNamedFields) {
  // Zeroed first, so the mask in `fields` alone decides what is written. The members left at zero
  // must not turn up in the store as zeros, which the comparison with the whole JSON shows.
  tarnexa_settings_change change{};
  change.fields = TARNEXA_CHANGE_MAX_DISK_CACHE_SIZE_MB;
  change.max_disk_cache_size_mb = 5;
  ASSERT_EQ(tarnexa_change_settings(&change), 1);
  EXPECT_EQ(json::parse(StoreBytes()), json::parse(R"({"wan_acceleration":
                                                       {"max_disk_cache_size_mb": 5}})"));
  // The configuration folder moves after the write. A path stored by mistake would still name the
  // old folder, while an absent one follows to "moved"; 1 and 15 are likewise defaults read from a
  // store that holds only the 5.
  SetConfigHome(dir_ / "moved");
  EXPECT_EQ(Get(), (Settings{1, WidePath(dir_ / "moved" / "quorvane" / "wan_cache.db"), 15, 5}));

  // Members that the change does not name must survive as they stand: the null path, the 0 for
  // enabled, and "note", which is no setting at all.
  WriteStore(R"({"wan_acceleration": {"enabled": 0, "database_path": null, "note": 1}})");
  change.fields = TARNEXA_CHANGE_PROTOCOLS;
  change.protocols = 3;
  ASSERT_EQ(tarnexa_change_settings(&change), 1);
  EXPECT_EQ(json::parse(StoreBytes()).at("wan_acceleration"),
            json::parse(R"({"enabled": 0, "database_path": null, "note": 1, "protocols": 3})"));
}

TEST_F(ChangeTest, SettingsAndComponentsInOneWrite) {
  const int components[] = {8, 3};
  // Initialised by position. The two zeros after the path have no bit in the mask, so the expected
  // JSON has neither the protocols nor the cache size.
  tarnexa_settings_change change{
      TARNEXA_CHANGE_ENABLED | TARNEXA_CHANGE_DATABASE_PATH | TARNEXA_CHANGE_COMPONENTS,
      0,
      L"/srv/wan.db",
      0,
      0,
      components,
      2};
  ASSERT_EQ(tarnexa_change_settings(&change), 1);
  EXPECT_EQ(json::parse(StoreBytes()), json::parse(R"({"wan_acceleration":
      {"enabled": 0, "database_path": "/srv/wan.db"}, "installed_components": [8, 3]})"));

  // The other members still hold their earlier values, but only the path's bit is set now. A null
  // path is stored as a JSON null and the key stays, since at() would throw if it were gone.
  change.fields = TARNEXA_CHANGE_DATABASE_PATH;
  change.database_path = nullptr;  // none stored: the default applies
  ASSERT_EQ(tarnexa_change_settings(&change), 1);
  EXPECT_TRUE(json::parse(StoreBytes()).at("wan_acceleration").at("database_path").is_null());
}

TEST_F(ChangeTest, RefusedChangesCountAsFailedWrites) {
  // Compared as a difference, so the test holds whatever number of failures the process has
  // counted before.
  const unsigned long before = tarnexa_store_write_failures();
  tarnexa_settings_change change{TARNEXA_CHANGE_ENABLED, 0, nullptr, 0, 0, nullptr, 0};
  ASSERT_EQ(tarnexa_change_settings(&change), 1);
  EXPECT_EQ(tarnexa_store_write_failures(), before);
  WriteStore("{ not json");
  EXPECT_EQ(tarnexa_change_settings(&change), 0);
  // cfg_set is refused over the same unreadable store and counts as well, which makes the two
  // failures expected below.
  EXPECT_EQ(Set({1, L"/db", 1, 1}), 0);
  EXPECT_EQ(tarnexa_store_write_failures(), before + 2);
  EXPECT_EQ(StoreBytes(), "{ not json");
}

class TransactionTest : public TarnexaTest {
 protected:
  fs::path Source() const { return dir_ / "result.json"; }
};

TEST_F(TransactionTest, CopiesAndReplacesTheStore) {
  // The settings differ from the defaults, so the copy and the later replacement can be told
  // apart.
  Set({0, L"/db", 1, 2});
  const std::string before = StoreBytes();
  tarnexa_store_transaction* transaction = tarnexa_begin_store_transaction();
  ASSERT_NE(transaction, nullptr);
  EXPECT_EQ(tarnexa_copy_store_to(transaction, WidePath(Source()).c_str()), 1);
  EXPECT_EQ(ReadBytes(Source()), before);
  // The file still holds the store's own bytes, so there is nothing to replace and the answer is
  // 2, not 1.
  EXPECT_EQ(tarnexa_replace_store_from(transaction, WidePath(Source()).c_str()), 2);

  const std::string changed = R"({"wan_acceleration": {"protocols": 7}})";
  WriteBytes(Source(), changed);
  // The 2 above did not use the transaction up: the same one now takes the changed file.
  EXPECT_EQ(tarnexa_replace_store_from(transaction, WidePath(Source()).c_str()), 1);
  tarnexa_end_store_transaction(transaction);
  EXPECT_EQ(StoreBytes(), changed);
  // The new content names only the protocols. The 0, the path and the 2 set at the start are gone,
  // and defaults stand in their place.
  EXPECT_EQ(Get(), (Settings{1, DefaultDatabasePath(), 7, 1024}));
}

TEST_F(TransactionTest, MissingStoreAndMissingResultChangeNothing) {
  tarnexa_store_transaction* transaction = tarnexa_begin_store_transaction();
  ASSERT_NE(transaction, nullptr);
  // Nothing has been stored yet, so the copy answers 2 and makes no file. The replace then finds
  // no source and answers 2 as well.
  EXPECT_EQ(tarnexa_copy_store_to(transaction, WidePath(Source()).c_str()), 2);
  EXPECT_FALSE(fs::exists(Source()));
  EXPECT_EQ(tarnexa_replace_store_from(transaction, WidePath(Source()).c_str()), 2);
  tarnexa_end_store_transaction(transaction);
  // Beginning and ending a transaction must not leave an empty store behind.
  EXPECT_FALSE(fs::exists(StorePath()));
}

// The parameter is the text of the result file that must be refused.
class RefusedResult : public TransactionTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(RefusedResult, LeavesTheStoreAsItWas) {
  // A valid store comes first, so the refusal can only be due to the result file.
  Set({0, L"/db", 1, 2});
  const std::string before = StoreBytes();
  WriteBytes(Source(), GetParam());
  tarnexa_store_transaction* transaction = tarnexa_begin_store_transaction();
  ASSERT_NE(transaction, nullptr);
  EXPECT_EQ(tarnexa_replace_store_from(transaction, WidePath(Source()).c_str()), 0);
  // Unlike the 2 for nothing to do, a 0 comes with a reason that can be read while the transaction
  // is still open.
  EXPECT_NE(LastStoreError(), L"");
  tarnexa_end_store_transaction(transaction);
  EXPECT_EQ(StoreBytes(), before);
}

// An empty file, JSON that is cut off, a flag given as a string, a top level that is no object,
// and nesting one level too deep: the outer object adds one to the kMaxStoreNesting arrays inside
// it.
INSTANTIATE_TEST_SUITE_P(
    Results, RefusedResult,
    ::testing::Values("", "{", R"({"wan_acceleration": {"enabled": "1"}})", "[]",
                      "{\"x\": " + std::string(tarnexa::kMaxStoreNesting, '[') +
                          std::string(tarnexa::kMaxStoreNesting, ']') + "}"));

}  // namespace
}  // namespace tarnexa_test
