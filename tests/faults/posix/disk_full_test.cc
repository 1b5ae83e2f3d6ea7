// The disk fills while the export writes the host's file. RLIMIT_FSIZE
// stands in for a full disk, in a child process of its own; with SIGXFSZ
// ignored, a write past the limit fails with EFBIG as one on a full disk
// fails with ENOSPC. Wherever in the file the space runs out, up to its last
// byte, the export must report it and leave the file as it was.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fake_host.h"
#include "fault_fixture.h"
#include "files.h"
#include "mavrelon.h"

namespace faults {
namespace {

namespace ts = testing_support;

// ExportToXml in a child limited to files of limit bytes: its result, or
// 100 and up when the child did not get as far as giving one.
int ExportLimitedTo(rlim_t limit, const std::wstring& path) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return 100;
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const struct rlimit small = {limit, limit};
    if (::setrlimit(RLIMIT_FSIZE, &small) != 0) ::_exit(101);
    const int result = ExportToXml(path.c_str());
    ::_exit(result == 0 ? 0 : result == -1 ? 1 : 102);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return 103;
  switch (WEXITSTATUS(status)) {
    case 0: return 0;
    case 1: return -1;
    default: return WEXITSTATUS(status);
  }
}

// The host's file with many more modules' sections: large enough that the
// stream's buffer fills several times.
std::string LargeHostFile() {
  std::string file = kHostFile;
  std::string modules;
  for (int i = 0; i < 100; ++i)
    modules += "    <module_" + std::to_string(i) + " a=\"" + std::to_string(i) +
               "\">\n        <name>web &amp; mail</name>\n    </module_" + std::to_string(i) +
               ">\n";
  file.insert(file.find("</quorvane_configuration>"), modules);
  return file;
}

struct Limit {
  const char* name;
  std::function<rlim_t(rlim_t saved)> of;  // the limit, from the size of the saved file
};

class DiskFull : public FaultTest, public ::testing::WithParamInterface<Limit> {};

TEST_P(DiskFull, TheExportFailsAndTheFileIsAsItWas) {
  // The saved file's size, from an export that has room.
  const std::string original = LargeHostFile();
  Write(original);
  ASSERT_EQ(ExportToXml(Path().c_str()), 0);
  const rlim_t saved = static_cast<rlim_t>(Read().size());

  Write(original);
  const rlim_t limit = GetParam().of(saved);
  ASSERT_LT(limit, saved);
  EXPECT_EQ(ExportLimitedTo(limit, Path()), -1)
      << "with room for " << limit << " of " << saved << " bytes";
  EXPECT_EQ(Read(), original);
  EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"quorvane.xml"})
      << "a temporary file was left";
}

// The first byte, the edges of the stream's first buffer, the middle, and
// the last byte, which only the final flush before the rename writes.
INSTANTIATE_TEST_SUITE_P(
    Limits, DiskFull,
    ::testing::Values(Limit{"NoRoom", [](rlim_t) { return rlim_t{0}; }},
                      Limit{"OneByte", [](rlim_t) { return rlim_t{1}; }},
                      Limit{"BeforeABuffer", [](rlim_t) { return rlim_t{4095}; }},
                      Limit{"OneBuffer", [](rlim_t) { return rlim_t{4096}; }},
                      Limit{"Half", [](rlim_t saved) { return saved / 2; }},
                      Limit{"AllButTheLastByte", [](rlim_t saved) { return saved - 1; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DiskFull, ExactlyEnoughRoomSaves) {
  Write(LargeHostFile());
  ASSERT_EQ(ExportToXml(Path().c_str()), 0);
  const std::string expected = Read();

  Write(LargeHostFile());
  EXPECT_EQ(ExportLimitedTo(static_cast<rlim_t>(expected.size()), Path()), 0);
  EXPECT_EQ(Read(), expected);
  EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"quorvane.xml"});
}

}  // namespace
}  // namespace faults
