// A store named by a device's reserved name, as Windows alone has them.
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tool_fixture.h"

namespace tools_test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

using DeviceStoreTest = ToolTest;

TEST_F(DeviceStoreTest, SetSaysWhyADeviceIsNoStore) {
  for (const char* device : {"COM1", "NUL"}) {
    SCOPED_TRACE(device);
    ToolRun run = Run({"--store", device, "set", "enabled=0"});
    EXPECT_EQ(run.status, 2);
    EXPECT_THAT(run.err,
                HasSubstr(std::string("cannot read ") + device + " (not a file on a disk"));
    EXPECT_THAT(run.err, Not(HasSubstr("Success")));
    EXPECT_THAT(run.err, Not(HasSubstr("successfully")));
  }
}

}  // namespace
}  // namespace tools_test
