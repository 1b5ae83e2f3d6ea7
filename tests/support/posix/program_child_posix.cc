#include "posix/program_child.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <utility>

extern char** environ;

namespace testing_support {
namespace {

// The pointers aim into the strings themselves, so texts must not change or move afterwards. The
// closing null marks the end for execve.
std::vector<char*> Pointers(std::vector<std::string>* texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts->size() + 1);
  for (std::string& text : *texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// In the child: async-signal-safe.
bool Take(const char* path, int flags, int stream) {
  if (path == nullptr) return true;
  const int fd = ::open(path, flags, 0644);
  return fd >= 0 && ::dup2(fd, stream) >= 0;
}

}  // namespace

// Members are initialised in the order of their declaration, so the strings are in place before
// Pointers takes their addresses.
ProgramLine::ProgramLine(std::vector<std::string> arguments, std::vector<std::string> environment)
    : arguments_(std::move(arguments)),
      environment_(std::move(environment)),
      argv_(Pointers(&arguments_)),
      envp_(Pointers(&environment_)) {}

std::vector<std::string> EnvironmentWith(const std::map<std::string, std::string>& added,
                                         const std::string& dropped_prefix) {
  std::vector<std::string> entries;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    // With A=0 inherited and A=1 added, the old entry is skipped here and the new one appended
    // below, so A occurs once.
    if ((!dropped_prefix.empty() && name.rfind(dropped_prefix, 0) == 0) || added.count(name))
      continue;
    entries.push_back(entry);
  }
  for (const auto& [name, value] : added) entries.emplace_back(name + '=').append(value);
  return entries;
}

pid_t StartChild(const ProgramLine& line, const ChildStreams& streams,
                 const std::function<bool()>& in_child) {
  std::fflush(nullptr);  // nothing buffered is written twice
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  constexpr int kWrite = O_WRONLY | O_CREAT | O_TRUNC;
  // The hook runs after the redirections, so what it does to a stream wins over streams.
  if (!Take(streams.in, O_RDONLY, 0) || !Take(streams.out, kWrite, 1) ||
      !Take(streams.err, kWrite, 2) || (in_child && !in_child()))
    ::_exit(127);
  ::execve(line.argv()[0], line.argv(), line.envp());
  ::_exit(127);
}

ChildEnd EndOf(int wait_status) {
  ChildEnd end;
  // An exit with 3 gives {3, 0}; a death by signal 9 gives {-1, 9}.
  if (WIFEXITED(wait_status)) end.status = WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) end.signal = WTERMSIG(wait_status);
  return end;
}

ChildEnd WaitForChild(pid_t pid) {
  int wait_status = 0;
  if (pid < 0 || ::waitpid(pid, &wait_status, 0) != pid) return {};
  return EndOf(wait_status);
}

bool PatchApplies(const std::string& file, const std::string& diff) {
  const ProgramLine line({"/usr/bin/patch", "--quiet", "--force", "--batch", file},
                         EnvironmentWith({}));
  ChildStreams streams;
  streams.in = diff.c_str();
  streams.out = "/dev/null";
  streams.err = "/dev/null";
  return WaitForChild(StartChild(line, streams)).status == 0;
}

ChildEnd RunForOutput(const ProgramLine& line, std::string* out) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return {};
  const pid_t pid = StartChild(line, {}, [&pipe_ends] {
    const bool taken = ::dup2(pipe_ends[1], STDOUT_FILENO) >= 0;
    ::close(pipe_ends[0]);
    ::close(pipe_ends[1]);
    return taken;
  });
  ::close(pipe_ends[1]);
  if (pid < 0) {
    ::close(pipe_ends[0]);
    return {};
  }
  char buffer[256];
  // Reading comes before waiting, since a child blocked on a full pipe would never end. The loop
  // sees the end of the output only because this process has closed its own write end.
  for (ssize_t n; (n = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;)
    out->append(buffer, static_cast<std::size_t>(n));
  ::close(pipe_ends[0]);
  return WaitForChild(pid);
}

}  // namespace testing_support
