// The settings store through the entry points that the module imports.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

#include "tarnexa/settings_codec.h"
#include "tarnexa_admin.h"
#include "tarnexa_fixture.h"

namespace tarnexa_test {
namespace {

using nlohmann::json;

using SettingsTest = TarnexaTest;

// Reading is free of side effects: with no store, not even a lock file is left in the folder.
TEST_F(SettingsTest, MissingStoreGivesDefaultsAndCreatesNothing) {
  EXPECT_EQ(Get(), (Settings{1, DefaultDatabasePath(), 15, 1024}));
  EXPECT_TRUE(fs::is_empty(StoreFolder()));
}

// Defaults apply at both levels, when the whole section is absent and when it is there but holds
// no fields.
TEST_F(SettingsTest, EmptyObjectAndEmptySectionGiveDefaults) {
  for (const char* store : {"{}", R"({"wan_acceleration": {}})"}) {
    WriteStore(store);
    EXPECT_EQ(Get(), (Settings{1, DefaultDatabasePath(), 15, 1024})) << store;
  }
}

TEST_F(SettingsTest, NullRecordsAreRefused) {
  EXPECT_EQ(cfg_get_wan_acceleration_settings(nullptr), 0);
  EXPECT_EQ(cfg_set_wan_acceleration_settings(nullptr), 0);
  EXPECT_EQ(cfg_free_wan_acceleration_settings(nullptr), 0);
  EXPECT_FALSE(fs::exists(StorePath()));
}

// Nulling the pointer is what makes a second free harmless: it finds no path to release and still
// reports success.
TEST_F(SettingsTest, FreeReleasesThePathAndNullsIt) {
  wan_acceleration_settings record{};
  ASSERT_EQ(cfg_get_wan_acceleration_settings(&record), 1);
  ASSERT_NE(record.database_path, nullptr);
  EXPECT_EQ(cfg_free_wan_acceleration_settings(&record), 1);
  EXPECT_EQ(record.database_path, nullptr);
  EXPECT_EQ(cfg_free_wan_acceleration_settings(&record), 1);  // nothing left to release
}

// Get treats the record as output only and overwrites the pointer in it. A caller that reuses a
// filled record must free it first, or the old path is lost.
TEST_F(SettingsTest, GetDoesNotReleaseWhatTheRecordHeld) {
  wchar_t caller_owned[] = L"mine";  // releasing this would be caught by ASan
  wan_acceleration_settings record{7, caller_owned, 7, 7};
  ASSERT_EQ(cfg_get_wan_acceleration_settings(&record), 1);
  EXPECT_NE(record.database_path, caller_owned);
  EXPECT_STREQ(caller_owned, L"mine");
  cfg_free_wan_acceleration_settings(&record);
}

// The name becomes part of the test's name, where GoogleTest accepts only letters, digits and
// underscores.
struct RoundTripCase {
  const char* name;
  Settings stored;
};

class SettingsRoundTrip : public TarnexaTest,
                          public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(SettingsRoundTrip, GetGivesBackWhatSetStored) {
  ASSERT_EQ(Set(GetParam().stored), 1);
  EXPECT_EQ(Get(), GetParam().stored);
}

// The zero record shows that 0 and an empty path are kept as values and not replaced by defaults.
// 0xFFFFFFFF is the largest value of a 32-bit field. A null path is left to its own test below,
// because it does not come back as it was stored.
INSTANTIATE_TEST_SUITE_P(
    Records, SettingsRoundTrip,
    ::testing::Values(
        RoundTripCase{"typical", {1, L"C:\\cache\\wan.db", 15, 1024}},
        RoundTripCase{"all_zero_empty_path", {0, L"", 0, 0}},
        RoundTripCase{"largest_numbers", {0xFFFFFFFFu, L"/x", 0xFFFFFFFFu, 0xFFFFFFFFu}},
        RoundTripCase{"non_ascii_path", {1, L"/srv/caf\u00e9/\U0001F600 cache.db", 5, 1}}),
    [](const ::testing::TestParamInfo<RoundTripCase>& info) { return info.param.name; });

// A null path means "use the default", and it is stored as null so that the default is worked out
// at each read. The zeros beside it stay zeros.
TEST_F(SettingsTest, NullPathIsStoredAsNullAndReadAsTheDefault) {
  ASSERT_EQ(Set({0, std::nullopt, 0, 0}), 1);
  const json stored = json::parse(StoreBytes());
  EXPECT_TRUE(stored.at("wan_acceleration").at("database_path").is_null());
  EXPECT_EQ(Get(), (Settings{0, DefaultDatabasePath(), 0, 0}));
}

// Only null stands for the default; an empty path must not be turned into null on its way to the
// store.
TEST_F(SettingsTest, EmptyPathStaysEmpty) {
  ASSERT_EQ(Set({1, L"", 2, 3}), 1);
  EXPECT_EQ(json::parse(StoreBytes()).at("wan_acceleration").at("database_path"), "");
}

TEST_F(SettingsTest, StoreHoldsTheFourFieldsAsUtf8Json) {
  ASSERT_EQ(Set({1, L"caf\u00e9\U0001F600", 9, 512}), 1);
  const json section = json::parse(StoreBytes()).at("wan_acceleration");
  // The escapes are JSON's: the pair d83d, de00 is the one character U+1F600. This comparison
  // works on parsed values, so it would pass whether the store held escapes or plain UTF-8.
  EXPECT_EQ(section, json::parse(R"({"enabled": 1, "database_path": "caf\u00e9\ud83d\ude00",
                                     "protocols": 9, "max_disk_cache_size_mb": 512})"));
  // The raw bytes settle that: C3 A9 and F0 9F 98 80 are the UTF-8 forms of the two characters,
  // written unescaped.
  EXPECT_NE(StoreBytes().find("caf\xC3\xA9\xF0\x9F\x98\x80"), std::string::npos);
}

TEST_F(SettingsTest, HandWrittenStoreIsRead) {
  // The raw literal leaves the escapes to the JSON parser: each doubled backslash is one, and the
  // third in a row starts the escape for é.
  WriteStore(R"({"wan_acceleration": {"enabled": 0, "database_path": "D:\\db\\\u00e9.db",
                 "protocols": 6, "max_disk_cache_size_mb": 77}})");
  EXPECT_EQ(Get(), (Settings{0, L"D:\\db\\\u00e9.db", 6, 77}));
}

TEST_F(SettingsTest, AbsentFieldsTakeTheirDefaults) {
  WriteStore(R"({"wan_acceleration": {"protocols": 2}})");
  EXPECT_EQ(Get(), (Settings{1, DefaultDatabasePath(), 2, 1024}));
}

// A write must change only its own four fields within the stored document. Unknown keys survive
// both at the top level and inside the section that is being rewritten.
TEST_F(SettingsTest, OtherKeysSurviveAWrite) {
  WriteStore(R"({"theme": {"dark": true, "sizes": [1, 2.5, "x"]},
                 "wan_acceleration": {"note": "keep me", "enabled": 1},
                 "installed_components": [3]})");
  ASSERT_EQ(Set({0, L"/db", 1, 2}), 1);
  const json stored = json::parse(StoreBytes());
  EXPECT_EQ(stored.at("theme"), json::parse(R"({"dark": true, "sizes": [1, 2.5, "x"]})"));
  EXPECT_EQ(stored.at("wan_acceleration").at("note"), "keep me");
  EXPECT_EQ(stored.at("installed_components"), json::array({3}));
  EXPECT_EQ(Get(), (Settings{0, L"/db", 1, 2}));
}

// The host library makes the folders of its own location only: a store or a
// log that a variable names in a missing folder, as a mistyped one, is not
// made, and neither is any folder on the way.
TEST_F(SettingsTest, OnlyTheDefaultLocationsFoldersAreMade) {
  ClearVariable("TARNEXA_STORE");
  // None of these three levels exists yet, so the write has to create the whole chain and the
  // library's own folder under it.
  SetConfigHome(dir_ / "home" / "a" / "config");
  ASSERT_EQ(Set({1, L"/db", 1, 1}), 1);
  EXPECT_TRUE(fs::is_regular_file(dir_ / "home" / "a" / "config" / "quorvane" / "settings.json"));
  const log_handle session = log_initialize(L"QV_CONFIGD");
  EXPECT_EQ(log_debug_fmt(session, L"logged"), 1);
  EXPECT_TRUE(fs::is_regular_file(dir_ / "home" / "a" / "config" / "quorvane" / "QV_CONFIGD.log"));

  SetVariable("TARNEXA_STORE", dir_ / "typo" / "b" / "settings.json");
  EXPECT_EQ(Set({1, L"/db", 1, 1}), 0);
  // The first call only measures. The extra element, zeroed by the vector, guarantees room for a
  // terminator whether or not the size counts it.
  std::vector<wchar_t> error(tarnexa_last_store_error(nullptr, 0) + 1);
  tarnexa_last_store_error(error.data(), error.size());
  EXPECT_NE(std::wstring(error.data()).find(L"there is no folder"), std::wstring::npos);
  // The session opened earlier now fails, because the log's place is looked up for each line and
  // follows the store into the missing folder.
  EXPECT_EQ(log_debug_fmt(session, L"beside the named store"), 0);
  EXPECT_FALSE(fs::exists(dir_ / "typo"));
  // The store is made valid again, so the next failure can come only from the log's own variable.
  SetVariable("TARNEXA_STORE", StorePath());
  SetVariable("TARNEXA_LOG", dir_ / "typo" / "b" / "QV_CONFIGD.log");
  EXPECT_EQ(log_debug_fmt(session, L"in the named folder"), 0);
  EXPECT_FALSE(fs::exists(dir_ / "typo"));
  log_deinitialize(session);
}

TEST_F(SettingsTest, UnreachableStoreFails) {
  testing_support::WriteBytes(dir_ / "plain_file", "x");
  SetVariable("TARNEXA_STORE", dir_ / "plain_file" / "settings.json");
  EXPECT_EQ(Set({1, L"/db", 1, 1}), 0);
  EXPECT_EQ(testing_support::ReadBytes(dir_ / "plain_file"), "x");
  // Something is there but cannot be read as a store, so Get must fail; defaults are only for a
  // store that does not exist.
  SetVariable("TARNEXA_STORE", dir_.path());  // a folder, not a file
  EXPECT_EQ(Get(), std::nullopt);
}

TEST_F(SettingsTest, WritesLeaveNoTemporaryFiles) {
  // Every write differs from the one before it, so none can be skipped as unchanged.
  for (std::uint32_t i = 0; i < 5; ++i) ASSERT_EQ(Set({1, L"/db", i, i}), 1);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(StoreFolder()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"settings.json", "settings.json.lock"}));
}

// Nothing about the location or its contents is cached between calls. The second store does not
// exist at first and gives defaults, and writing it leaves the first one's values alone.
TEST_F(SettingsTest, StoreIsLocatedAnewOnEveryCall) {
  const fs::path first = StorePath(), second = dir_ / "scratch" / "settings.json";
  fs::create_directory(dir_ / "scratch");
  ASSERT_EQ(Set({0, L"/first", 1, 1}), 1);
  SetVariable("TARNEXA_STORE", second);
  EXPECT_EQ(Get(), (Settings{1, DefaultDatabasePath(), 15, 1024}));
  ASSERT_EQ(Set({0, L"/second", 2, 2}), 1);
  SetVariable("TARNEXA_STORE", first);
  EXPECT_EQ(Get(), (Settings{0, L"/first", 1, 1}));
}

TEST_F(SettingsTest, DefaultStoreIsInTheConfigurationFolder) {
  ClearVariable("TARNEXA_STORE");
  ASSERT_EQ(Set({0, L"/db", 4, 4}), 1);
  EXPECT_TRUE(fs::is_regular_file(dir_ / "config" / "quorvane" / "settings.json"));
}

// {"x": [[...]]} nesting depth levels deep; open leaves every level unclosed.
std::string Nested(int depth, bool open = false) {
  // The object itself is the first level, so depth - 1 brackets follow: a depth of 3 gives {"x":
  // [[]]}, or {"x": [[ when left open.
  std::string text = "{\"x\": " + std::string(depth - 1, '[');
  if (!open) text += std::string(depth - 1, ']') + "}";
  return text;
}

// Deep enough that a recursive parse, copy or destruction of it could exhaust
// the stack.
const std::string kDeepOpen = Nested(100000, true);
// This one is well-formed JSON, so only the nesting limit can refuse it, while the open one is
// also a syntax error.
const std::string kDeepClosed = Nested(100000);
// One level past the limit; with the test below, which accepts a store exactly at the limit, it
// pins the boundary from both sides.
const std::string kOneTooDeep = Nested(tarnexa::kMaxStoreNesting + 1);

TEST_F(SettingsTest, StoresUpToTheNestingLimitAreReadAndKept) {
  const std::string deepest = Nested(tarnexa::kMaxStoreNesting);
  // Brackets inside strings, escaped quotes included, are text.
  const std::string in_strings =
      R"({"s": ")" + std::string(500, '[') + R"(\"[{", "t": [")" + std::string(500, '{') + R"("]})";
  // The store full of brackets in strings is really only two levels deep, an object and an array.
  // A depth count that ignored quotes, or took the escaped quote for the end of the string, would
  // get it wrong.
  for (const std::string& store : {in_strings, deepest}) {
    WriteStore(store);
    ASSERT_EQ(Set({0, L"/db", 1, 2}), 1) << store.substr(0, 40);
    json stored = json::parse(StoreBytes());
    EXPECT_EQ(stored.at("wan_acceleration").at("database_path"), "/db");
    // With the section that Set added removed, the rest must equal the original document.
    stored.erase("wan_acceleration");
    EXPECT_EQ(stored, json::parse(store));
  }
}

// Stores that this library must neither read from nor write over.
class DamagedStore : public TarnexaTest, public ::testing::WithParamInterface<const char*> {};

// The document is checked as a whole: a fault in one section makes the calls for the other fail
// too. Writes are refused because replacing a file that could not be understood would destroy what
// it holds.
TEST_P(DamagedStore, GetFailsAndWritesLeaveTheFileAsItWas) {
  WriteStore(GetParam());
  const std::string before = StoreBytes();

  wchar_t caller_owned[] = L"untouched";
  // Distinct values in each field reveal a failed Get that filled in part of the record before it
  // gave up.
  wan_acceleration_settings record{7, caller_owned, 8, 9};
  EXPECT_EQ(cfg_get_wan_acceleration_settings(&record), 0);
  EXPECT_EQ(record.enabled, 7u);
  EXPECT_EQ(record.database_path, caller_owned);
  EXPECT_EQ(record.protocols, 8u);
  EXPECT_EQ(record.max_disk_cache_size_mb, 9u);

  EXPECT_EQ(Set({1, L"/db", 1, 1}), 0);
  const int components[] = {8};
  EXPECT_EQ(tarnexa_set_installed_components(components, 1), 0);
  EXPECT_EQ(StoreBytes(), before);

  // A damaged store gives -1, which cannot be mistaken for a count, while the question about a
  // single component just answers no.
  EXPECT_EQ(tarnexa_get_installed_components(nullptr, 0), -1);
  EXPECT_EQ(IsComponentInstalled(8), 0);
}

// Several entries sit just past a limit: 4294967296 is 2^32, one more than an unsigned 32-bit
// field holds, and 2147483648 is 2^31, one more than a signed one. 1.0 is refused because it is
// not written as an integer, and a path with a null character would be cut short as a C string.
// The parameters are bare pointers, so the long strings must be objects that live as long as the
// tests.
INSTANTIATE_TEST_SUITE_P(
    Stores, DamagedStore,
    ::testing::Values("", "{", "not json", "[]", "null", "{\"a\": 1} trailing", "{\"x\": \"\xFF\"}",
                      R"({"wan_acceleration": 5})", R"({"wan_acceleration": []})",
                      R"({"wan_acceleration": {"enabled": -1}})",
                      R"({"wan_acceleration": {"enabled": 1.0}})",
                      R"({"wan_acceleration": {"enabled": true}})",
                      R"({"wan_acceleration": {"protocols": 4294967296}})",
                      R"({"wan_acceleration": {"max_disk_cache_size_mb": "1024"}})",
                      R"({"wan_acceleration": {"database_path": 7}})",
                      R"({"wan_acceleration": {"database_path": ["a"]}})",
                      R"({"wan_acceleration": {"database_path": "a\u0000b"}})",
                      R"({"installed_components": {}})", R"({"installed_components": ["8"]})",
                      R"({"installed_components": [2147483648]})", kDeepOpen.c_str(),
                      kDeepClosed.c_str(), kOneTooDeep.c_str()));

}  // namespace
}  // namespace tarnexa_test
