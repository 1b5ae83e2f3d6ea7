// The store and its undo backup after a kill at every point of set, import
// and undo: the tool runs traced, and dies at the entry of its n-th system
// call that can change a file, for every n until it runs to its end. The
// pair must then be as before the command or as after it, as undo reads it:
// the store is one of the two, and undo takes it to what it would have
// taken that state to.
#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tool_fixture.h"

extern char** environ;

namespace tools_test {
namespace {

using testing_support::ReadBytes;
using testing_support::WriteBytes;

#if defined(__x86_64__)

bool Writes(unsigned long long flags) {
  return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0;
}

// Whether the call that regs enter can change what a file or folder holds.
// Writes to the standard streams cannot.
bool ChangesFiles(const user_regs_struct& regs) {
  switch (static_cast<long>(regs.orig_rax)) {
    case SYS_open: return Writes(regs.rsi);
    case SYS_openat: return Writes(regs.rdx);
    case SYS_write:
    case SYS_pwrite64:
    case SYS_writev:
    case SYS_pwritev: return regs.rdi > 2;
    case SYS_creat:
    case SYS_rename:
    case SYS_renameat:
    case SYS_renameat2:
    case SYS_link:
    case SYS_linkat:
    case SYS_unlink:
    case SYS_unlinkat:
    case SYS_symlink:
    case SYS_symlinkat:
    case SYS_mkdir:
    case SYS_mkdirat:
    case SYS_rmdir:
    case SYS_fsync:
    case SYS_fdatasync:
    case SYS_chmod:
    case SYS_fchmod:
    case SYS_fchmodat:
    case SYS_chown:
    case SYS_fchown:
    case SYS_lchown:
    case SYS_fchownat:
    case SYS_setxattr:
    case SYS_lsetxattr:
    case SYS_fsetxattr:
    case SYS_removexattr:
    case SYS_lremovexattr:
    case SYS_fremovexattr:
    case SYS_truncate:
    case SYS_ftruncate:
    case SYS_fallocate:
    case SYS_copy_file_range:
    case SYS_sendfile: return true;
    default: return false;
  }
}

// True when the tool was killed at its n-th such call; false when it ended
// before it made that many.
bool RunKilledAt(const std::vector<std::string>& arguments,
                 const std::map<std::string, std::string>& environment, int n) {
  std::vector<std::string> argv_text = {QUORVANE_CONFIG_PATH};
  argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
  std::vector<std::string> env_text;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    if (name.rfind("TARNEXA_", 0) == 0 || name == "ASAN_OPTIONS" || environment.count(name))
      continue;
    env_text.push_back(entry);
  }
  for (const auto& [name, value] : environment) env_text.emplace_back(name + '=').append(value);
  env_text.emplace_back("ASAN_OPTIONS=detect_leaks=0");  // the leak check cannot run traced
  std::vector<char*> argv, envp;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    if (null < 0 || ::dup2(null, 0) < 0 || ::dup2(null, 1) < 0 || ::dup2(null, 2) < 0 ||
        ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
      ::_exit(127);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) {
    ADD_FAILURE() << "cannot start the traced tool";
    return false;
  }
  ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
  int count = 0, signal = 0;
  bool entering = true;
  for (;;) {
    ::ptrace(PTRACE_SYSCALL, pid, nullptr, signal);
    signal = 0;
    if (::waitpid(pid, &status, 0) != pid || WIFEXITED(status) || WIFSIGNALED(status)) return false;
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      signal = WSTOPSIG(status) == SIGTRAP ? 0 : WSTOPSIG(status);
      continue;
    }
    if (entering) {
      user_regs_struct regs{};
      ::ptrace(PTRACE_GETREGS, pid, nullptr, &regs);
      if (ChangesFiles(regs) && ++count == n) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return true;
      }
    }
    entering = !entering;
  }
}

class KillSweepTest : public ToolTest {
 protected:
  fs::path backup() const { return store().string() + ".undo"; }

  // The store and the backup as they were, and nothing the tool leaves beside
  // them.
  void Restore(const std::string& store_bytes, const std::string& backup_bytes) const {
    for (const fs::directory_entry& entry : fs::directory_iterator(dir_.path())) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("store.json", 0) == 0 || name.rfind(".store.json", 0) == 0)
        fs::remove(entry.path());
    }
    WriteBytes(store(), store_bytes);
    WriteBytes(backup(), backup_bytes);
    fs::permissions(store(), fs::perms::owner_read | fs::perms::owner_write);
    fs::permissions(backup(), fs::perms::owner_read | fs::perms::owner_write);
  }

  // What undo leaves in the store.
  std::string Undone() const {
    const ToolRun run = Run({"undo"});
    EXPECT_EQ(run.status, 0) << run.err;
    return ReadBytes(store());
  }

  // Sweeps command from the state (store, backup): after each kill the store
  // is before or after, and undo takes it where it takes that state.
  void Sweep(const std::vector<std::string>& command) {
    Set({"max_disk_cache_size_mb=1"});
    Set({"max_disk_cache_size_mb=2"});
    const std::string store0 = ReadBytes(store()), backup0 = ReadBytes(backup());
    const std::string undone0 = Undone();
    Restore(store0, backup0);
    ASSERT_EQ(Run(command).status, 0);
    const std::string store1 = ReadBytes(store());
    ASSERT_NE(store1, store0);
    const std::string undone1 = Undone();

    int points = 0;
    for (int n = 1;; ++n) {
      Restore(store0, backup0);
      if (!RunKilledAt(command, Environment(), n)) break;
      ++points;
      const std::string now = ReadBytes(store());
      ASSERT_TRUE(now == store0 || now == store1) << "killed at " << n << ":\n" << now;
      ASSERT_EQ(Undone(), now == store0 ? undone0 : undone1)
          << "killed at " << n << (now == store0 ? ", store before" : ", store after")
          << "\nbackup:\n"
          << ReadBytes(backup());
    }
    RecordProperty("kill_points", points);
    EXPECT_GT(points, 5);
  }
};

TEST_F(KillSweepTest, Set) { Sweep({"set", "max_disk_cache_size_mb=3"}); }

TEST_F(KillSweepTest, Import) {
  const fs::path file = ConfigFile("off.xml",
                                   "<quorvane_configuration><wan_optimization>"
                                   "<enabled>0</enabled></wan_optimization>"
                                   "</quorvane_configuration>");
  Sweep({"import", file.string()});
}

TEST_F(KillSweepTest, Undo) { Sweep({"undo"}); }

#else

TEST(KillSweepTest, NeedsTheX8664RegisterLayout) { GTEST_SKIP() << "x86-64 only"; }

#endif

}  // namespace
}  // namespace tools_test
