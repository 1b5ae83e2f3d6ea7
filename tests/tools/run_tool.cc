// What RunTool is on every system, over the platform's StartTool.
#include "run_tool.h"

#include "files.h"

namespace tools_test {

ToolRun RunTool(const std::vector<std::string>& arguments,
                const std::map<std::string, std::string>& environment,
                const std::filesystem::path& scratch, const ToolOptions& options) {
  // The StartedTool is a temporary of this one expression, so the call blocks until Wait returns
  // and leaves the caller no handle.
  return StartTool(arguments, environment, scratch, options).Wait();
}

ToolRun RunTool(const std::vector<std::string>& arguments,
                const std::map<std::string, std::string>& environment,
                const std::filesystem::path& scratch, const std::string* standard_input) {
  ToolOptions options;
  // Null leaves stdin_path empty, which means /dev/null, while an empty string still gets a file
  // of its own, with no bytes.
  if (standard_input != nullptr) {
    options.stdin_path = (scratch / "tool.in").string();
    testing_support::WriteBytes(options.stdin_path, *standard_input);
  }
  return RunTool(arguments, environment, scratch, options);
}

}  // namespace tools_test
