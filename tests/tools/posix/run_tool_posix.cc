#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "files.h"
#include "run_tool.h"

extern char** environ;

namespace tools_test {
namespace {

// In the child: only async-signal-safe calls until exec.
[[noreturn]] void Exec(char** argv, char** envp, const char* in, const char* out, const char* err,
                       const ToolOptions& options) {
  const int in_fd = ::open(in, O_RDONLY);
  const int out_fd = ::open(out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int err_fd = ::open(err, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in_fd < 0 || out_fd < 0 || err_fd < 0 || ::dup2(in_fd, 0) < 0 || ::dup2(out_fd, 1) < 0 ||
      ::dup2(err_fd, 2) < 0)
    ::_exit(127);
  if (options.file_size_limit >= 0) {
    const rlimit limit{static_cast<rlim_t>(options.file_size_limit),
                       static_cast<rlim_t>(options.file_size_limit)};
    const rlimit no_core{0, 0};
    ::signal(SIGXFSZ, options.killed_past_limit ? SIG_DFL : SIG_IGN);  // else EFBIG
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0 || ::setrlimit(RLIMIT_CORE, &no_core) != 0)
      ::_exit(127);
  }
  if (options.user >= 0 &&
      (::setgroups(0, nullptr) != 0 || ::setgid(static_cast<gid_t>(options.user)) != 0 ||
       ::setuid(static_cast<uid_t>(options.user)) != 0))
    ::_exit(127);
  ::execve(argv[0], argv, envp);
  ::_exit(127);
}

}  // namespace

StartedTool StartTool(const std::vector<std::string>& arguments,
                      const std::map<std::string, std::string>& environment,
                      const std::filesystem::path& scratch, const ToolOptions& options) {
  std::vector<std::string> argv_text = {QUORVANE_CONFIG_PATH};
  argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  argv.reserve(argv_text.size() + 1);
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::vector<std::string> env_text;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    std::string name = entry.substr(0, entry.find('='));
    if (name.rfind("TARNEXA_", 0) == 0 || environment.count(name)) continue;
    env_text.push_back(entry);
  }
  for (const auto& [name, value] : environment) env_text.emplace_back(name + '=').append(value);
  std::vector<char*> envp;
  envp.reserve(env_text.size() + 1);
  for (std::string& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);

  const bool read_out = options.stdout_path.empty();
  const std::filesystem::path out_path =
      read_out ? scratch / (options.name + ".out") : std::filesystem::path(options.stdout_path);
  const std::filesystem::path err_path = scratch / (options.name + ".err");
  const std::string out = out_path.string(), err = err_path.string();
  const std::string in = options.stdin_path.empty() ? "/dev/null" : options.stdin_path;
  const pid_t pid = ::fork();
  if (pid == 0) Exec(argv.data(), envp.data(), in.c_str(), out.c_str(), err.c_str(), options);
  return StartedTool(pid, out_path, err_path, read_out);
}

ToolRun StartedTool::Wait() {
  ToolRun run;
  if (pid_ < 0) {
    run.err = std::string("cannot start the tool: ") + std::strerror(errno);
    return run;
  }
  int wait_status = 0;
  if (::waitpid(pid_, &wait_status, 0) == pid_) {
    if (WIFEXITED(wait_status)) run.status = WEXITSTATUS(wait_status);
    if (WIFSIGNALED(wait_status)) run.signal = WTERMSIG(wait_status);
  }
  if (read_out_) run.out = testing_support::ReadBytes(out_);
  run.err = testing_support::ReadBytes(err_);
  return run;
}

ToolRun RunTool(const std::vector<std::string>& arguments,
                const std::map<std::string, std::string>& environment,
                const std::filesystem::path& scratch, const ToolOptions& options) {
  return StartTool(arguments, environment, scratch, options).Wait();
}

ToolRun RunTool(const std::vector<std::string>& arguments,
                const std::map<std::string, std::string>& environment,
                const std::filesystem::path& scratch, const std::string* standard_input) {
  ToolOptions options;
  if (standard_input != nullptr) {
    options.stdin_path = (scratch / "tool.in").string();
    testing_support::WriteBytes(options.stdin_path, *standard_input);
  }
  return RunTool(arguments, environment, scratch, options);
}

}  // namespace tools_test
