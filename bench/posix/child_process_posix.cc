/*
 * Reads this process's own path and peak memory from /proc, and runs a program as a child to fetch
 * the last number it prints. Together they let the benchmark start itself again and measure one
 * operation in a process of its own.
 */
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "child_process.h"

namespace mavrelon::bench {

std::string SelfPath() {
  char buffer[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
  // readlink writes no terminating null, so the string is built from the returned length.
  return length > 0 ? std::string(buffer, static_cast<std::size_t>(length)) : std::string();
}

// VmHWM, not getrusage: a child's ru_maxrss counts what the process held
// before its exec too, and a forked copy of the benchmark holds a lot.
long long OwnPeakKib() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return -1;
  long long peak = -1;
  char line[256];
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::strncmp(line, "VmHWM:", 6) == 0) peak = std::strtoll(line + 6, nullptr, 10);
  }
  std::fclose(status);
  return peak;
}

// execv does not search PATH, so the first argument must be the program's path.
long long NumberFromChild(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return -1;
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(pipe_ends[0]);
    ::close(pipe_ends[1]);
    return -1;
  }
  if (pid == 0) {
    ::dup2(pipe_ends[1], STDOUT_FILENO);
    ::close(pipe_ends[0]);
    ::close(pipe_ends[1]);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(pipe_ends[1]);
  std::string output;
  char buffer[256];
  // Reads to the end before waiting: a child blocked on a full pipe would never exit.
  for (ssize_t n; (n = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;)
    output.append(buffer, static_cast<std::size_t>(n));
  ::close(pipe_ends[0]);
  int status = 0;
  // A program that could not be started ends here too, through exit status 127.
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return -1;
  // Takes the last run of digits: in "12 345" it ends at index 5 and the space is at 2, so parsing
  // starts at 3 and gives 345.
  const std::size_t last = output.find_last_of("0123456789");
  if (last == std::string::npos) return -1;
  const std::size_t first = output.find_last_not_of("0123456789", last);
  return std::strtoll(output.c_str() + (first == std::string::npos ? 0 : first + 1), nullptr, 10);
}

}  // namespace mavrelon::bench
