/*
 * Spawns the tool, blocks until it ends and returns its exit status with what it printed. Standard
 * input, output and error are files under scratch with fixed names, so runs that overlap need
 * separate scratch folders. Files also let the parent simply wait first and read afterwards, with
 * no pipe that could fill up and stall the child.
 */
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>

#include "files.h"
#include "run_tool.h"

extern char** environ;

namespace tools_test {

ToolRun RunTool(const std::vector<std::string>& arguments,
                const std::map<std::string, std::string>& environment,
                const std::filesystem::path& scratch, const std::string* standard_input) {
  std::vector<std::string> argv_text = {QUORVANE_CONFIG_PATH};
  argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  argv.reserve(argv_text.size() + 1);
  // These pointers go into argv_text's own strings, so it must not change before the spawn.
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::vector<std::string> env_text;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    std::string name = entry.substr(0, entry.find('='));
    // Skipping names that environment also sets keeps an inherited value from standing beside the
    // caller's; a TARNEXA_ variable gets through only from environment.
    if (name.rfind("TARNEXA_", 0) == 0 || environment.count(name)) continue;
    env_text.push_back(entry);
  }
  for (const auto& [name, value] : environment) env_text.emplace_back(name + '=').append(value);
  std::vector<char*> envp;
  envp.reserve(env_text.size() + 1);
  // Taken only once env_text is complete, since growing it could move the strings.
  for (std::string& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);

  const std::string out_path = (scratch / "tool.out").string();
  const std::string err_path = (scratch / "tool.err").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string in_path = (scratch / "tool.in").string();
  if (standard_input != nullptr) testing_support::WriteBytes(in_path, *standard_input);
  posix_spawn_file_actions_addopen(
      &actions, 0, standard_input != nullptr ? in_path.c_str() : "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);

  ToolRun run;
  // posix_spawn returns the error number itself, so strerror takes spawned, not errno.
  if (spawned != 0) {
    run.err = std::string("cannot start the tool: ") + std::strerror(spawned);
    return run;
  }
  int wait_status = 0;
  // After a death by signal status stays -1, but the output is still read.
  if (waitpid(pid, &wait_status, 0) == pid && WIFEXITED(wait_status))
    run.status = WEXITSTATUS(wait_status);
  run.out = testing_support::ReadBytes(out_path);
  run.err = testing_support::ReadBytes(err_path);
  return run;
}

}  // namespace tools_test
