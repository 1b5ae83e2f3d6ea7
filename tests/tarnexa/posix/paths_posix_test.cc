// POSIX names are bytes: a store, a log or a configuration folder named by
// bytes that are not UTF-8 is that file, and a location that is set but empty
// is none, never the default.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "tarnexa_admin.h"
#include "tarnexa_fixture.h"

namespace tarnexa_test {
namespace {

using testing_support::ReadBytes;
using PathsTest = TarnexaTest;

// Asks twice: a null buffer yields the needed size, then a buffer of that size is filled. The
// return reads the buffer up to a terminator, so the size has to count it. A size of 0 means there
// is no location, shown as a text that no test expects as a path.
std::wstring StoreLocation() {
  const std::size_t size = tarnexa_store_location(nullptr, 0);
  if (size == 0) return L"<none>";
  std::vector<wchar_t> buffer(size);
  tarnexa_store_location(buffer.data(), size);
  return buffer.data();
}

std::wstring LogLocation() {
  const std::size_t size = tarnexa_log_location(L"QV_CONFIGD", nullptr, 0);
  if (size == 0) return L"<none>";
  std::vector<wchar_t> buffer(size);
  tarnexa_log_location(L"QV_CONFIGD", buffer.data(), size);
  return buffer.data();
}

// The names in folder, sorted, as bytes.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  // Directory order is unspecified, so the names are sorted before they are compared with a
  // literal list.
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().native());
  std::sort(names.begin(), names.end());
  return names;
}

// The 300 doubles as a marker: a test looks for those digits in the store's raw bytes to prove
// that this very file was written.
const Settings kSettings{1, std::nullopt, 5, 300};

TEST_F(PathsTest, StoreNamedByBytesThatAreNotUtf8IsThatFile) {
  const fs::path folder = dir_ / "st\xE9re";
  fs::create_directory(folder);
  SetVariable("TARNEXA_STORE", folder / "s\xE9.json");
  // A byte that is not UTF-8 becomes 0xDC00 plus its value in the wide path, so 0xE9 shows as
  // 0xDCE9 and can be turned back into the same byte.
  EXPECT_EQ(StoreLocation(), testing_support::WidePath(dir_.path()) + L"/st\xDCE9re/s\xDCE9.json");
  ASSERT_EQ(Set(kSettings), 1);
  // The exact list also rules out a second file under a re-encoded name; the lock takes the
  // store's bytes with a suffix.
  EXPECT_EQ(Names(folder), (std::vector<std::string>{"s\xE9.json", "s\xE9.json.lock"}));
  EXPECT_NE(ReadBytes(folder / "s\xE9.json").find("300"), std::string::npos);
  const std::optional<Settings> stored = Get();
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->max_disk_cache_size_mb, 300u);
  EXPECT_FALSE(fs::exists(dir_ / "config"));
}

TEST_F(PathsTest, LogNamedByBytesThatAreNotUtf8IsThatFile) {
  SetVariable("TARNEXA_LOG", dir_ / "l\xE9.log");
  EXPECT_EQ(LogLocation(), testing_support::WidePath(dir_.path()) + L"/l\xDCE9.log");
  const log_handle session = log_initialize(L"QV_CONFIGD");
  ASSERT_NE(session, 0);
  EXPECT_EQ(log_debug_fmt(session, L"%s", L"a line"), 1);
  log_deinitialize(session);
  EXPECT_NE(ReadBytes(dir_ / "l\xE9.log").find("a line"), std::string::npos);
  // The log went where the variable says: no configuration folder appeared, and the next check
  // finds nothing beside the store.
  EXPECT_EQ(Names(dir_.path()), (std::vector<std::string>{"l\xE9.log", "quorvane"}));
  EXPECT_TRUE(Names(StoreFolder()).empty());
}

TEST_F(PathsTest, ConfigurationFolderNamedByBytesThatAreNotUtf8HoldsTheDefaultStore) {
  ClearVariable("TARNEXA_STORE");
  SetConfigHome(dir_ / "c\xE9");
  EXPECT_EQ(StoreLocation(),
            testing_support::WidePath(dir_.path()) + L"/c\xDCE9/quorvane/settings.json");
  ASSERT_EQ(Set(kSettings), 1);
  EXPECT_TRUE(fs::is_regular_file(dir_ / "c\xE9" / "quorvane" / "settings.json"));
  // The folder was created under its raw byte name, with no converted twin next to it.
  EXPECT_EQ(Names(dir_.path()), (std::vector<std::string>{"c\xE9", "quorvane"}));
  EXPECT_TRUE(Names(StoreFolder()).empty());
}

TEST_F(PathsTest, StoreSetButEmptyIsNoStoreAndNeverTheDefault) {
  ::setenv("TARNEXA_STORE", "", 1);
  EXPECT_EQ(StoreLocation(), L"<none>");
  EXPECT_EQ(LogLocation(), L"<none>");  // beside a store that has no location
  EXPECT_EQ(Set(kSettings), 0);
  EXPECT_EQ(Get(), std::nullopt);
  EXPECT_EQ(tarnexa_begin_store_transaction(), nullptr);
  // Neither the refused write nor the refused transaction may create the configuration folder that
  // a fallback to the default would need.
  EXPECT_EQ(Names(dir_.path()), std::vector<std::string>{"quorvane"});
  EXPECT_TRUE(Names(StoreFolder()).empty());
}

TEST_F(PathsTest, LogSetButEmptyIsNoLogAndNeverTheDefault) {
  ::setenv("TARNEXA_LOG", "", 1);
  EXPECT_EQ(LogLocation(), L"<none>");
  const log_handle session = log_initialize(L"QV_CONFIGD");
  // Both outcomes are accepted, a refused session or one whose lines fail; what counts is that no
  // line reports success and no default log appears.
  if (session != 0) {
    EXPECT_EQ(log_debug_fmt(session, L"%s", L"a line"), 0);
    log_deinitialize(session);
  }
  EXPECT_FALSE(fs::exists(StoreFolder() / "QV_CONFIGD.log"));
}

}  // namespace
}  // namespace tarnexa_test
