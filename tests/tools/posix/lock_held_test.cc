// Another local user who may read the configuration file, or open the
// store's lock file, can hold its lock for as long as they like: every
// writer gives up after the bound instead of waiting with them.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "port/port.h"
#include "posix/lock_holder.h"
#include "tool_fixture.h"

namespace tools_test {
namespace {

using ::testing::HasSubstr;
using testing_support::LockHolder;
using testing_support::ReadBytes;

using LockHeldTest = ToolTest;

constexpr int kOtherUser = 65534;

struct Writer {
  std::vector<std::string> arguments;
  const char* says;
};

// The runs wait side by side, so the whole test takes the bound once.
TEST_F(LockHeldTest, EveryWriterGivesUpAfterTheBoundAndChangesNothing) {
  Set({"max_disk_cache_size_mb=5"});
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
  const std::string text = "<quorvane_configuration>\n  <keep/>\n</quorvane_configuration>\n";
  const fs::path file = ConfigFile("conf.xml", text);
  ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  const fs::path import = Example("wan_optimization_bad_values.xml");
  // A lock file that others could open, as a careless set-up leaves it.
  const fs::path store_lock = store().string() + ".lock";
  ASSERT_EQ(::chmod(store_lock.c_str(), 0644), 0);
  const std::string store_before = ReadBytes(store());

  const int user = ::geteuid() == 0 ? kOtherUser : -1;
  LockHolder file_holder(file, LockHolder::Kind::kShared, user);
  LockHolder store_holder(store_lock, LockHolder::Kind::kShared, user);
  ASSERT_TRUE(file_holder.Holding());
  ASSERT_TRUE(store_holder.Holding());

  const char kFileLock[] = "another process holds the file's lock";
  const char kStoreLock[] = "another process holds the lock";
  const std::vector<Writer> writers = {
      {{"export", file.string()}, kFileLock},
      {{"export", "--replace", file.string()}, kFileLock},
      {{"export", "--json", file.string()}, kFileLock},
      {{"set", "max_disk_cache_size_mb=7"}, kStoreLock},
      {{"import", import.string()}, kStoreLock},
      // A dry run takes the export's lock, and is refused as the export is.
      {{"export", "--dry-run", file.string()}, kFileLock},
      {{"export", "--replace", "--dry-run", "--json", file.string()}, kFileLock},
  };
  const auto start = std::chrono::steady_clock::now();
  std::vector<StartedTool> started;
  for (std::size_t i = 0; i < writers.size(); ++i) {
    ToolOptions options;
    options.name = "writer" + std::to_string(i);
    started.push_back(StartTool(writers[i].arguments, Environment(), dir_ / "output", options));
  }
  std::vector<ToolRun> runs;
  runs.reserve(started.size());
  for (StartedTool& one : started) runs.push_back(one.Wait());
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start)
          .count();

  for (std::size_t i = 0; i < writers.size(); ++i) {
    SCOPED_TRACE(writers[i].arguments[0] + " " + writers[i].arguments[1]);
    EXPECT_EQ(runs[i].status, 2) << runs[i].err;
    EXPECT_THAT(runs[i].out + runs[i].err, HasSubstr(writers[i].says));
  }
  const nlohmann::json json = Json(runs[2]);
  EXPECT_EQ(json.value("refusal", ""), "locked");
  EXPECT_EQ(json.value("last_error", 0), EWOULDBLOCK);
  EXPECT_EQ(Json(runs.back()).value("refusal", ""), "locked");
  EXPECT_GE(seconds, mavrelon::port::kLockWaitMs / 1000);
  EXPECT_LT(seconds, mavrelon::port::kLockWaitMs / 1000 + 30);
  EXPECT_EQ(ReadBytes(file), text);
  EXPECT_EQ(ReadBytes(store()), store_before);
}

}  // namespace
}  // namespace tools_test
