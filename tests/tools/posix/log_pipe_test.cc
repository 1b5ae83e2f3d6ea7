// A log that is a pipe: the import reads what it logged through the platform
// layer, which opens no pipe and so never waits for a writer at its other end.
#include <sys/stat.h>

#include <csignal>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tool_fixture.h"

namespace tools_test {
namespace {

using ::testing::HasSubstr;
using testing_support::ReadBytes;

using LogPipeTest = ToolTest;

TEST_F(LogPipeTest, AnImportNeitherWaitsOnItNorStoresAnything) {
  ASSERT_EQ(Run({"set", "max_disk_cache_size_mb=7"}).status, 0);
  const std::string before = ReadBytes(store());
  fs::remove(log());
  ASSERT_EQ(::mkfifo(log().c_str(), 0600), 0);
  ToolOptions bounded;
  bounded.time_limit = 20;
  const ToolRun run = Run({"import", Example("wan_optimization_bad_values.xml").string()}, bounded);
  EXPECT_NE(run.signal, SIGALRM) << "the import waited on the pipe";
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_THAT(run.err, HasSubstr("could not be written"));
  EXPECT_EQ(ReadBytes(store()), before);
}

}  // namespace
}  // namespace tools_test
