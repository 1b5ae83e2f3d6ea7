/*
 * Runs the tool as a child process with its standard streams on files, and reports how it ended
 * and what it wrote. StartTool builds the command line, environment and stream paths, and hands
 * StartChild a callback that applies the limits and the user through Confine. The StartedTool it
 * returns carries the pid and paths to Wait, which reads the files once the child has ended.
 */
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "files.h"
#include "posix/program_child.h"
#include "run_tool.h"

namespace tools_test {
namespace {

// In the child, once its streams are set: only async-signal-safe calls.
bool Confine(const ToolOptions& options) {
  // Zero is a real limit, under which no file can grow; only a negative value leaves sizes alone.
  if (options.file_size_limit >= 0) {
    const rlimit limit{static_cast<rlim_t>(options.file_size_limit),
                       static_cast<rlim_t>(options.file_size_limit)};
    // The default action of SIGXFSZ dumps core, so a core size of 0 keeps that file from
    // appearing.
    const rlimit no_core{0, 0};
    ::signal(SIGXFSZ, options.killed_past_limit ? SIG_DFL : SIG_IGN);  // else EFBIG
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0 || ::setrlimit(RLIMIT_CORE, &no_core) != 0)
      return false;
  }
  // An alarm outlives the exec: a tool that waits past the limit is ended.
  if (options.time_limit > 0) ::alarm(options.time_limit);
  // Groups go first: after setuid gives up root, the process could no longer change them.
  return options.user < 0 ||
         (::setgroups(0, nullptr) == 0 && ::setgid(static_cast<gid_t>(options.user)) == 0 &&
          ::setuid(static_cast<uid_t>(options.user)) == 0);
}

}  // namespace

StartedTool StartTool(const std::vector<std::string>& arguments,
                      const std::map<std::string, std::string>& environment,
                      const std::filesystem::path& scratch, const ToolOptions& options) {
  std::vector<std::string> argv = {QUORVANE_CONFIG_PATH};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  const testing_support::ProgramLine line(
      std::move(argv), testing_support::EnvironmentWith(environment, "TARNEXA_"));

  // With a stdout_path given by the caller, Wait leaves run.out empty.
  const bool read_out = options.stdout_path.empty();
  const std::filesystem::path out_path =
      read_out ? scratch / (options.name + ".out") : std::filesystem::path(options.stdout_path);
  const std::filesystem::path err_path = scratch / (options.name + ".err");
  const std::string out = out_path.string(), err = err_path.string();
  const std::string in = options.stdin_path.empty() ? "/dev/null" : options.stdin_path;
  const pid_t pid = testing_support::StartChild(line, {in.c_str(), out.c_str(), err.c_str()},
                                                [&options] { return Confine(options); });
  return StartedTool(pid, out_path, err_path, read_out);
}

ToolRun StartedTool::Wait() {
  ToolRun run;
  if (pid_ < 0) {
    run.err = std::string("cannot start the tool: ") + std::strerror(errno);
    return run;
  }
  const testing_support::ChildEnd end = testing_support::WaitForChild(pid_);
  run.status = end.status;
  run.signal = end.signal;
  if (read_out_) run.out = testing_support::ReadBytes(out_);
  run.err = testing_support::ReadBytes(err_);
  return run;
}

}  // namespace tools_test
