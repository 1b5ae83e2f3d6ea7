// The store and its undo backup after a kill at every point of set, import
// and undo: the tool runs traced, and dies at the entry of its n-th system
// call that can change a file, for every n until it runs to its end. The
// pair must then be as before the command or as after it, as undo reads it:
// the store is one of the two, and undo takes it to what it would have
// taken that state to.
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "posix/traced_tool.h"
#include "tool_fixture.h"

namespace tools_test {
namespace {

using testing_support::ReadBytes;
using testing_support::WriteBytes;

#if defined(__x86_64__)

bool Writes(std::uint64_t flags) { return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0; }

// Whether call can change what a file or folder holds. Writes to the
// standard streams cannot.
bool ChangesFiles(const SystemCall& call) {
  switch (call.number) {
    case SYS_open: return Writes(call.arguments[1]);
    case SYS_openat: return Writes(call.arguments[2]);
    case SYS_write:
    case SYS_pwrite64:
    case SYS_writev:
    case SYS_pwritev: return call.arguments[0] > 2;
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

  // True when the tool was killed at its n-th call that can change a file,
  // which *call then is; false when it ended before it made that many.
  bool RunKilledAt(const std::vector<std::string>& command, int n, long* call) const {
    int count = 0;
    const TracedRun traced = RunTraced(command, Environment(), dir_ / "output",
                                       [n, call, &count](int, const SystemCall& entered) {
                                         if (!ChangesFiles(entered) || ++count != n) return false;
                                         *call = entered.number;
                                         return true;
                                       });
    return traced.run.signal == SIGKILL;
  }

  // What a kill left beside the store, other than the store, its backup, its
  // lock and what the test put there: only the new file of a replacement under
  // its own name (".store.json.*", ".store.json.undo.*"), when the kill came
  // between naming it and renaming it over the old one.
  std::vector<std::string> LeftBeside(const std::vector<std::string>& before, long call) const {
    const bool in_commit = call == SYS_rename || call == SYS_renameat || call == SYS_renameat2;
    std::vector<std::string> left;
    for (const std::string& name : dir_.Entries()) {
      if (name == "store.json" || name == "store.json.undo" || name == "store.json.lock" ||
          std::find(before.begin(), before.end(), name) != before.end())
        continue;
      if (!(in_commit && name.rfind(".store.json.", 0) == 0)) left.push_back(name);
    }
    return left;
  }

  // Sweeps command from the state (store, backup): after each kill the store
  // is before or after, undo takes it where it takes that state, and nothing
  // of the tool's is left beside it.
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

    Restore(store0, backup0);
    const std::vector<std::string> entries = dir_.Entries();
    int points = 0;
    for (int n = 1;; ++n) {
      Restore(store0, backup0);
      long call = -1;
      if (!RunKilledAt(command, n, &call)) break;
      ++points;
      const std::vector<std::string> left = LeftBeside(entries, call);
      ASSERT_TRUE(left.empty()) << "killed at " << n << " (call " << call << "): left "
                                << left.front();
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
