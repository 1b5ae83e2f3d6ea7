// Starting a program as a child process (POSIX): its arguments, its
// environment and its standard streams, then exec. Shared by the tool's
// runners (plain and traced) and the benchmark's measurements.
#ifndef MAVRELON_TESTS_SUPPORT_POSIX_PROGRAM_CHILD_H_
#define MAVRELON_TESTS_SUPPORT_POSIX_PROGRAM_CHILD_H_

#include <sys/types.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace testing_support {

// The program, its arguments and its environment as execve takes them,
// made before the fork: the child may not allocate.
class ProgramLine {
 public:
  // arguments[0] is the program's file.
  ProgramLine(std::vector<std::string> arguments, std::vector<std::string> environment);
  ProgramLine(const ProgramLine&) = delete;
  ProgramLine& operator=(const ProgramLine&) = delete;
  char* const* argv() const { return argv_.data(); }
  char* const* envp() const { return envp_.data(); }

 private:
  std::vector<std::string> arguments_, environment_;
  std::vector<char*> argv_, envp_;
};

// This process's environment as "NAME=value" entries, without the variables
// whose names begin with dropped_prefix (none when it is empty) or that
// added names, then those of added.
std::vector<std::string> EnvironmentWith(const std::map<std::string, std::string>& added,
                                         const std::string& dropped_prefix = "");

// Where the child's standard streams go: a file's name (output files are
// created or emptied), or nullptr to keep the stream this process has.
struct ChildStreams {
  const char* in = nullptr;
  const char* out = nullptr;
  const char* err = nullptr;
};

// Forks; the child takes its streams, runs in_child (when given; false: it
// exits with 127) and execs line. The child's side may only make
// async-signal-safe calls, in_child too. Gives the child's id, or -1.
pid_t StartChild(const ProgramLine& line, const ChildStreams& streams,
                 const std::function<bool()>& in_child = {});

// How a child ended.
struct ChildEnd {
  int status = -1;  // the exit status; -1 when it did not exit
  int signal = 0;   // the signal that ended it
};

// Reads a wait status as a ChildEnd.
ChildEnd EndOf(int wait_status);

// Waits for the child pid to end.
ChildEnd WaitForChild(pid_t pid);

// patch(1) applied to file, the unified diff read from the file diff; true
// when it applied.
bool PatchApplies(const std::string& file, const std::string& diff);

// Runs line with its standard output read back through a pipe into *out;
// the other streams are this process's.
ChildEnd RunForOutput(const ProgramLine& line, std::string* out);

}  // namespace testing_support

#endif  // MAVRELON_TESTS_SUPPORT_POSIX_PROGRAM_CHILD_H_
