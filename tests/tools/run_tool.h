// Runs the built quorvane-config as a separate process, as a user would, and
// collects what it printed and its exit status.
#ifndef MAVRELON_TESTS_TOOLS_RUN_TOOL_H_
#define MAVRELON_TESTS_TOOLS_RUN_TOOL_H_

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace tools_test {

struct ToolRun {
  int status = -1;  // the exit status; -1 when the process did not exit
  std::string out;
  std::string err;
};

// The process gets this test's environment without any TARNEXA_ variable,
// plus environment. Its output is kept in files under scratch; its standard
// input is standard_input when given, else empty.
ToolRun RunTool(const std::vector<std::string>& arguments,
                const std::map<std::string, std::string>& environment,
                const std::filesystem::path& scratch, const std::string* standard_input = nullptr);

}  // namespace tools_test

#endif  // MAVRELON_TESTS_TOOLS_RUN_TOOL_H_
