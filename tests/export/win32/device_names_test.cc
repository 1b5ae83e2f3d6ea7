// The names that are no files on a disk: neither imported nor exported, and
// never waited for.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "mavrelon.h"
#include "port/port.h"
#include "windows_fixture.h"

namespace windows_test {
namespace {

using mavrelon::port::OpenedFile;
using mavrelon::port::PathState;
using mavrelon::port::Replacement;

// Runs call on a thread of its own: a call that hangs fails the test instead
// of stopping the run (the thread is left to the end of the process). The
// limit is generous: under Wine on a loaded machine a first import can take
// seconds, and a hang is forever.
template <typename Call>
bool FinishesWithin(std::chrono::seconds limit, Call call, int* result) {
  auto done = std::make_shared<std::promise<int>>();
  std::future<int> outcome = done->get_future();
  std::thread([done, call] { done->set_value(call()); }).detach();
  if (outcome.wait_for(limit) != std::future_status::ready) return false;
  *result = outcome.get();
  return true;
}

// Device names, with or without an extension, in a folder or bare: each
// opens a device, never a file, and reading or replacing one may wait
// forever.
TEST_F(WideFileTest, DeviceNamesAreNeitherImportedNorExported) {
  for (const std::wstring& path :
       {std::wstring(L"COM1"), std::wstring(L"NUL"), PathOf(L"aux.xml")}) {
    SCOPED_TRACE(std::string(path.begin(), path.end()));
    EXPECT_NE(OpenedFile(path.c_str()).state(), PathState::kFile);
    EXPECT_EQ(Replacement::Create(path.c_str()), nullptr);
    int result = 0;
    ASSERT_TRUE(FinishesWithin(
        std::chrono::seconds(120), [path] { return ImportFromXml(path.c_str()); }, &result))
        << "the import hung";
    EXPECT_EQ(result, 2);
    ASSERT_TRUE(FinishesWithin(
        std::chrono::seconds(120), [path] { return ExportToXml(path.c_str()); }, &result))
        << "the export hung";
    EXPECT_EQ(result, -1);
  }
  EXPECT_EQ(dir_.Entries().size(), 0u);
}

}  // namespace
}  // namespace windows_test
