#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "stopped_run.h"

namespace faults {

int RunStoppingAfter(const EntryPoint& entry, const std::wstring& path, unsigned long nth) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) ::_exit(StoppedRunBody(entry, path, nth));
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

namespace {
constexpr char kPrefix[] = ".quorvane.xml.";
constexpr std::size_t kPrefixLength = sizeof kPrefix - 1;
}  // namespace

// The replacement's new file, ".quorvane.xml.*".
bool CrashLeftover(const std::string& name) {
  return name.size() > kPrefixLength && name.compare(0, kPrefixLength, kPrefix) == 0;
}

// Named after its own inode number, as an unnamed new file is: a file system
// without unnamed files gives random names, which stay.
bool RemovedByTheNextWrite(const std::string& name) {
  return CrashLeftover(name) &&
         name.find_first_not_of("0123456789", kPrefixLength) == std::string::npos;
}

// rename() swaps in one step: nothing is moved aside.
bool OldContentAside(const std::string& /*name*/) { return false; }

}  // namespace faults
