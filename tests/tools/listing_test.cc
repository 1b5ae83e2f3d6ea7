// show --format=env lists the stored keys as set takes them back, and get
// reads several keys a line each.

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tool_fixture.h"

namespace tools_test {
namespace {

using ::testing::HasSubstr;
using testing_support::ReadBytes;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

using ListingTest = ToolTest;

// The lines of one store, given to set on a fresh store, give a store that
// shows the same, the keys at the host's default among it.
TEST_F(ListingTest, EnvLinesGoBackThroughSet) {
  const std::vector<std::vector<std::string>> stores = {
      {},
      {"max_disk_cache_size_mb=777"},
      {"enabled=off", "protocols=http,ftp", "database_path=/srv/a b=c/wan.db", "components=8,3"},
      {"protocols=none", "database_path=", "components="},
      {"database_path=  lead \"quoted\" 'x' $HOME \\ tail  "},
  };
  for (const std::vector<std::string>& assignments : stores) {
    std::string shown;
    for (const std::string& a : assignments) shown += a + " ";
    SCOPED_TRACE(shown);
    fs::remove(store());
    if (!assignments.empty()) Set(assignments);
    const nlohmann::json before = Show();
    ToolRun listed = Run({"show", "--format=env"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    const std::vector<std::string> lines = Lines(listed.out);
    EXPECT_EQ(lines.size(), 5 - before["defaults"].size()) << listed.out;

    fs::remove(store());
    std::vector<std::string> arguments = {"set"};
    arguments.insert(arguments.end(), lines.begin(), lines.end());
    if (!lines.empty()) {
      ToolRun set = Run(arguments);
      ASSERT_EQ(set.status, 0) << set.err;
    }
    nlohmann::json after = Show();
    EXPECT_EQ(after, before);
    if (!lines.empty()) {
      ToolRun again = Run(arguments);
      EXPECT_THAT(again.err, HasSubstr("unchanged"));
    }
  }
}

TEST_F(ListingTest, GetReadsSeveralKeysALineEach) {
  Set({"protocols=http,ftp", "max_disk_cache_size_mb=12", "database_path="});
  struct Case {
    std::vector<std::string> keys;
    int status;
    const char* out;
  };
  const Case cases[] = {
      {{"protocols", "max_disk_cache_size_mb"}, 0, "9\n12\n"},
      {{"max_disk_cache_size_mb", "protocols", "max_disk_cache_size_mb"}, 0, "12\n9\n12\n"},
      // A key at the host's default keeps its line, empty, and the status says so.
      {{"components", "protocols"}, 4, "\n9\n"},
      {{"database_path", "enabled", "protocols"}, 4, "\n\n9\n"},
      {{"protocols", "protocol"}, 1, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"get"};
    arguments.insert(arguments.end(), c.keys.begin(), c.keys.end());
    SCOPED_TRACE(testing::PrintToString(c.keys));
    ToolRun run = Run(arguments);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.out, c.out);

    arguments.emplace_back("--json");
    ToolRun json = Run(arguments);
    EXPECT_EQ(json.status, c.status);
    nlohmann::json out = Json(json);
    if (c.status == 1) continue;
    for (const std::string& key : c.keys) {
      ToolRun one = Run({"get", "--json", key});
      EXPECT_EQ(out["values"][key], Json(one)["value"]) << key;
      const bool is_default = Json(one)["default"];
      EXPECT_EQ(std::count(out["defaults"].begin(), out["defaults"].end(), key), is_default) << key;
    }
  }
}

// A value with a line break is no line: a listing refuses it and points to
// get KEY alone, which prints it exactly.
TEST_F(ListingTest, AValueWithALineBreakIsNotListed) {
  Set({"database_path=/a\nb", "protocols=http"});
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"show", "--format=env"},
        std::vector<std::string>{"get", "protocols", "database_path"}}) {
    SCOPED_TRACE(arguments[0]);
    ToolRun run = Run(arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_THAT(run.err, HasSubstr("get database_path alone"));
    EXPECT_EQ(run.out.find("/a"), std::string::npos) << run.out;
  }
  ToolRun alone = Run({"get", "database_path"});
  EXPECT_EQ(alone.status, 0);
  EXPECT_EQ(alone.out, "/a\nb\n");
}

}  // namespace
}  // namespace tools_test
