// Runs quorvane-config under ptrace, stopping it at the entry of each system
// call that changes or opens a file: to kill it there (a crash at that very
// point) or to change a file while it waits (another writer's step).
#ifndef MAVRELON_TESTS_TOOLS_POSIX_TRACED_TOOL_H_
#define MAVRELON_TESTS_TOOLS_POSIX_TRACED_TOOL_H_

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "run_tool.h"

namespace tools_test {

// A system call that the process is entering: its number and arguments.
struct SystemCall {
  long number = -1;
  std::array<std::uint64_t, 6> arguments{};
};

// At the index-th stop (from 0), entering call. True: kill the process there
// with SIGKILL.
using AtStop = std::function<bool(int index, const SystemCall& call)>;

struct TracedRun {
  ToolRun run;    // signal is SIGKILL when it was killed
  int stops = 0;  // the stops it passed or was killed at
};

// The tool with arguments and environment as RunTool gives them, its output
// in files under scratch.
TracedRun RunTraced(const std::vector<std::string>& arguments,
                    const std::map<std::string, std::string>& environment,
                    const std::filesystem::path& scratch, const AtStop& at_stop);

}  // namespace tools_test

#endif  // MAVRELON_TESTS_TOOLS_POSIX_TRACED_TOOL_H_
