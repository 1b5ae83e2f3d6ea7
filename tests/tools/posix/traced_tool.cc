#include "posix/traced_tool.h"

#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include "files.h"
#include "posix/program_child.h"

namespace tools_test {
namespace {

// The calls at whose entry the process stops: each opens, writes, syncs,
// names, links, renames, removes, sizes or gives metadata to a file, or takes
// or gives back a lock.
const std::set<long>& StopCalls() {
  static const std::set<long> calls = {
      SYS_open,      SYS_openat,       SYS_creat,       SYS_write,        SYS_pwrite64,
      SYS_writev,    SYS_pwritev,      SYS_fsync,       SYS_fdatasync,    SYS_link,
      SYS_linkat,    SYS_symlink,      SYS_symlinkat,   SYS_rename,       SYS_renameat,
      SYS_renameat2, SYS_unlink,       SYS_unlinkat,    SYS_mkdir,        SYS_mkdirat,
      SYS_rmdir,     SYS_fchown,       SYS_fchmod,      SYS_fchownat,     SYS_fchmodat,
      SYS_chmod,     SYS_chown,        SYS_lchown,      SYS_fsetxattr,    SYS_setxattr,
      SYS_lsetxattr, SYS_fremovexattr, SYS_removexattr, SYS_lremovexattr, SYS_truncate,
      SYS_ftruncate, SYS_fallocate,    SYS_flock,       SYS_close,        SYS_copy_file_range,
      SYS_sendfile};
  return calls;
}

}  // namespace

TracedRun RunTraced(const std::vector<std::string>& arguments,
                    const std::map<std::string, std::string>& environment,
                    const std::filesystem::path& scratch, const AtStop& at_stop) {
  std::vector<std::string> argv = {QUORVANE_CONFIG_PATH};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<std::string> env_text = testing_support::EnvironmentWith(environment, "TARNEXA_");
  // LeakSanitizer stops the process's threads by ptrace, which a traced
  // process cannot do.
  std::string sanitizer = "ASAN_OPTIONS=detect_leaks=0";
  for (std::string& e : env_text) {
    if (e.rfind("ASAN_OPTIONS=", 0) == 0) {
      sanitizer = e + ":detect_leaks=0";
      e = sanitizer;
    }
  }
  if (sanitizer == "ASAN_OPTIONS=detect_leaks=0") env_text.push_back(sanitizer);
  const testing_support::ProgramLine line(std::move(argv), std::move(env_text));
  const std::string out = (scratch / "traced.out").string();
  const std::string err = (scratch / "traced.err").string();

  // The child is started as RunTool's is; then it asks to be traced, so that
  // its exec stops it with SIGTRAP, and the waiting below is the tracer's own
  // loop of stops rather than a plain wait.
  TracedRun traced;
  const pid_t pid = testing_support::StartChild(line, {"/dev/null", out.c_str(), err.c_str()}, [] {
    return ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) == 0;
  });
  if (pid < 0) return traced;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) return traced;
  ::ptrace(PTRACE_SETOPTIONS, pid, nullptr,
           static_cast<unsigned long>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL));
  int pending_signal = 0;
  for (;;) {
    if (::ptrace(PTRACE_SYSCALL, pid, nullptr, static_cast<unsigned long>(pending_signal)) != 0)
      break;
    pending_signal = 0;
    if (::waitpid(pid, &status, 0) != pid) break;
    if (WIFEXITED(status) || WIFSIGNALED(status)) break;
    if (!WIFSTOPPED(status)) continue;
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      pending_signal = WSTOPSIG(status) == SIGTRAP ? 0 : WSTOPSIG(status);
      continue;
    }
    __ptrace_syscall_info info{};
    if (::ptrace(PTRACE_GET_SYSCALL_INFO, pid, static_cast<unsigned long>(sizeof info), &info) <=
            0 ||
        info.op != PTRACE_SYSCALL_INFO_ENTRY)
      continue;
    SystemCall call;
    call.number = static_cast<long>(info.entry.nr);
    if (StopCalls().count(call.number) == 0) continue;
    for (std::size_t i = 0; i < call.arguments.size(); ++i) call.arguments[i] = info.entry.args[i];
    const int index = traced.stops++;
    if (at_stop(index, call)) {
      ::kill(pid, SIGKILL);
      while (::waitpid(pid, &status, 0) == pid && !WIFEXITED(status) && !WIFSIGNALED(status)) {
      }
      break;
    }
  }
  const testing_support::ChildEnd end = testing_support::EndOf(status);
  traced.run.status = end.status;
  traced.run.signal = end.signal;
  traced.run.out = testing_support::ReadBytes(out);
  traced.run.err = testing_support::ReadBytes(err);
  return traced;
}

}  // namespace tools_test
