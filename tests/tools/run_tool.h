// Runs the built quorvane-config as a separate process, as a user would, and
// collects what it printed and its exit status.
#ifndef MAVRELON_TESTS_TOOLS_RUN_TOOL_H_
#define MAVRELON_TESTS_TOOLS_RUN_TOOL_H_

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace tools_test {

struct ToolRun {
  int status = -1;  // the exit status; -1 when the process did not exit
  int signal = 0;   // the signal that ended it
  std::string out;
  std::string err;
};

// How the process is started, beyond its arguments and environment.
struct ToolOptions {
  std::string stdout_path;         // empty: a file under scratch, read back into out
  int user = -1;                   // a user and group id to run as (the test runs as root)
  long long file_size_limit = -1;  // RLIMIT_FSIZE in bytes
  bool killed_past_limit = false;  // SIGXFSZ ends the process there (else: the write fails)
  std::string name = "tool";       // tells the output files of parallel runs apart
  std::string stdin_path;          // empty: /dev/null
  unsigned time_limit = 0;         // seconds; SIGALRM ends the process past it (0: none; POSIX)
};

// A tool process started and not yet waited for.
class StartedTool {
 public:
  StartedTool(pid_t pid, std::filesystem::path out, std::filesystem::path err, bool read_out)
      : pid_(pid), out_(std::move(out)), err_(std::move(err)), read_out_(read_out) {}
  ToolRun Wait();

 private:
  pid_t pid_;
  std::filesystem::path out_, err_;
  bool read_out_;
};

// The process gets this test's environment without any TARNEXA_ variable,
// plus environment. Its output is kept in files under scratch.
StartedTool StartTool(const std::vector<std::string>& arguments,
                      const std::map<std::string, std::string>& environment,
                      const std::filesystem::path& scratch, const ToolOptions& options = {});
ToolRun RunTool(const std::vector<std::string>& arguments,
                const std::map<std::string, std::string>& environment,
                const std::filesystem::path& scratch, const ToolOptions& options = {});
// The same, with standard_input (when given) as the process's standard input.
ToolRun RunTool(const std::vector<std::string>& arguments,
                const std::map<std::string, std::string>& environment,
                const std::filesystem::path& scratch, const std::string* standard_input);

}  // namespace tools_test

#endif  // MAVRELON_TESTS_TOOLS_RUN_TOOL_H_
