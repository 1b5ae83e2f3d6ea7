#include "posix/lock_holder.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "posix/program_child.h"

namespace testing_support {
namespace {

// Whether /proc/locks shows a granted (not waiting) flock on the inode.
bool LockShown(ino_t inode) {
  std::ifstream locks("/proc/locks");
  const std::string needle = ":" + std::to_string(inode) + " ";
  for (std::string line; std::getline(locks, line);) {
    if (line.find(" FLOCK ") != std::string::npos && line.find("->") == std::string::npos &&
        line.find(needle) != std::string::npos)
      return true;
  }
  return false;
}

}  // namespace

LockHolder::LockHolder(const std::filesystem::path& file, Kind kind, int user, int seconds)
    : file_(file) {
  std::vector<std::string> arguments;
  if (user >= 0) {
    const std::string id = std::to_string(user);
    arguments = {"/usr/bin/setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups",
                 "/usr/bin/flock"};
  } else {
    arguments = {"/usr/bin/flock"};
  }
  arguments.insert(arguments.end(), {kind == Kind::kShared ? "-s" : "-x", file.string(),
                                     "/bin/sleep", std::to_string(seconds)});
  const ProgramLine line(arguments, EnvironmentWith({}));
  // Its own process group: the sleep that flock starts holds the lock too.
  pid_ = StartChild(line, ChildStreams{"/dev/null", nullptr, nullptr},
                    [] { return ::setpgid(0, 0) == 0; });
}

LockHolder::~LockHolder() { Release(); }

void LockHolder::Release() {
  if (pid_ <= 0) return;
  ::kill(-pid_, SIGKILL);
  ::kill(pid_, SIGKILL);
  WaitForChild(pid_);
  pid_ = -1;
}

bool LockHolder::Holding() const {
  struct stat info;
  if (pid_ <= 0 || ::stat(file_.c_str(), &info) != 0) return false;
  for (int poll = 0; poll < 1000; ++poll) {
    if (LockShown(info.st_ino)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace testing_support
