// Where the store and the logs are, as the tools ask for them.
#include <string>
#include <vector>

#include "tarnexa_admin.h"
#include "tarnexa_fixture.h"

namespace tarnexa_test {
namespace {

using testing_support::WidePath;
using LocationsTest = TarnexaTest;

// The first call gives the size with the terminator, the second fills a buffer of that size. The
// '#' filling proves that the call itself wrote the terminator.
std::wstring StoreLocation() {
  const std::size_t size = tarnexa_store_location(nullptr, 0);
  if (size == 0) return L"<failed>";
  std::vector<wchar_t> buffer(size, L'#');
  EXPECT_EQ(tarnexa_store_location(buffer.data(), size), size);
  EXPECT_EQ(buffer[size - 1], L'\0');
  return buffer.data();
}

// A size of 0 means refusal and is turned into a text that no expected path equals.
std::wstring LogLocation(const wchar_t* identity) {
  const std::size_t size = tarnexa_log_location(identity, nullptr, 0);
  if (size == 0) return L"<failed>";
  std::vector<wchar_t> buffer(size, L'#');
  EXPECT_EQ(tarnexa_log_location(identity, buffer.data(), size), size);
  return buffer.data();
}

TEST_F(LocationsTest, StoreIsWhereTheVariableSays) {
  EXPECT_EQ(StoreLocation(), WidePath(StorePath()));
  ClearVariable("TARNEXA_STORE");
  EXPECT_EQ(StoreLocation(), WidePath(dir_ / "config" / "quorvane" / "settings.json"));
}

TEST_F(LocationsTest, ShortBufferGetsTheSizeAndNoCopy) {
  const std::wstring expected = WidePath(StorePath());
  std::vector<wchar_t> buffer(expected.size(), L'#');  // one short of the terminator
  // The result is the size needed, not the number of characters copied. The untouched '#'
  // characters show that not even a cut path was written.
  EXPECT_EQ(tarnexa_store_location(buffer.data(), buffer.size()), expected.size() + 1);
  EXPECT_EQ(std::wstring(buffer.begin(), buffer.end()), std::wstring(expected.size(), L'#'));
}

TEST_F(LocationsTest, LogIsBesideTheStoreUnlessRedirected) {
  EXPECT_EQ(LogLocation(L"QV_CONFIGD"), WidePath(StoreFolder() / "QV_CONFIGD.log"));
  // The variable names the whole file, so the identity no longer shapes the path.
  SetVariable("TARNEXA_LOG", dir_ / "elsewhere.log");
  EXPECT_EQ(LogLocation(L"QV_CONFIGD"), WidePath(dir_ / "elsewhere.log"));
}

class BadIdentity : public TarnexaTest, public ::testing::WithParamInterface<const wchar_t*> {};

TEST_P(BadIdentity, HasNoLogAndNoSession) {
  // Both entry points must refuse the same identities, so that no session starts under a name that
  // has no log.
  EXPECT_EQ(tarnexa_log_location(GetParam(), nullptr, 0), 0u);
  EXPECT_EQ(log_initialize(GetParam()), 0);
}

// An identity becomes a file name and a field of a log line, hence the separators, dots, colon,
// line breaks and tab. x..y is refused although it is no parent step.
INSTANTIATE_TEST_SUITE_P(Identities, BadIdentity,
                         ::testing::Values(nullptr, L"", L"..", L"../escape", L"a/b", L"a\\b",
                                           L"C:name", L"two\nlines", L"tab\there",
                                           L"next\u2028line", L"x..y"));

}  // namespace
}  // namespace tarnexa_test
