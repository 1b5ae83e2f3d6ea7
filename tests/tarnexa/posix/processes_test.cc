// Writers in separate processes, and what only POSIX file systems show.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "concurrent_writers.h"
#include "tarnexa_fixture.h"

namespace tarnexa_test {
namespace {

using ProcessesTest = TarnexaTest;

TEST_F(ProcessesTest, ConcurrentProcessesLoseNoWrites) {
  constexpr int kIterations = 200;
  int start[2];
  ASSERT_EQ(::pipe(start), 0);
  std::vector<pid_t> children;
  for (WriterRole role : kAllWriterRoles) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child closes its own copy of the write end, or its read below would never see the end of
    // the pipe. The read returns once the parent, after the last fork, closes its copy too, so the
    // writers start together.
    if (child == 0) {
      ::close(start[1]);
      char go;
      (void)!::read(start[0], &go, 1);  // all start when the parent closes the pipe
      const std::string failure = RunWriter(role, kIterations);
      // The reason goes straight to standard error, and _exit ends the child without running the
      // parent's test teardown or flushing buffers copied by fork.
      if (!failure.empty()) (void)!::write(2, (failure + "\n").data(), failure.size() + 1);
      ::_exit(failure.empty() ? 0 : 1);
    }
    children.push_back(child);
  }
  ::close(start[0]);
  ::close(start[1]);
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer " << child;
  }
  // The store is checked only after every child has been waited for, so no write is still under
  // way.
  EXPECT_EQ(CheckFinalStore(kIterations), "");
}

TEST_F(ProcessesTest, ASymbolicLinkToTheStoreStaysALink) {
  const fs::path real = dir_ / "real.json";
  testing_support::WriteBytes(real, "{}");
  fs::create_directories(StoreFolder());
  fs::create_symlink(real, StorePath());
  ASSERT_EQ(Set({0, L"/linked", 1, 1}), 1);
  EXPECT_TRUE(fs::is_symlink(StorePath()));
  // The new content must be in the link's target; a rename onto the link's own name would have
  // left the target as "{}".
  EXPECT_NE(testing_support::ReadBytes(real).find("/linked"), std::string::npos);
}

TEST_F(ProcessesTest, AReplacedStoreKeepsItsPermissions) {
  WriteStore("{}");
  ::chmod(StorePath().c_str(), 0640);
  ASSERT_EQ(Set({0, L"/db", 1, 1}), 1);
  struct stat info;
  ASSERT_EQ(::stat(StorePath().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

}  // namespace
}  // namespace tarnexa_test
