// --help on a terminal fits the terminal's width, whatever it is.

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "help_width.h"
#include "posix/program_child.h"

namespace tools_test {
namespace {

// What the tool writes to a terminal of that many columns, its line ends as
// the program wrote them.
std::string HelpOnATerminal(unsigned short columns, const std::vector<std::string>& arguments) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  EXPECT_GE(master, 0);
  EXPECT_EQ(grantpt(master), 0);
  EXPECT_EQ(unlockpt(master), 0);
  const std::string slave = ptsname(master);
  struct winsize size {};
  size.ws_col = columns;
  size.ws_row = 24;
  EXPECT_EQ(ioctl(master, TIOCSWINSZ, &size), 0);
  // Held open here too, so that the terminal outlives the child for the read.
  const int held = open(slave.c_str(), O_RDWR | O_NOCTTY);
  EXPECT_GE(held, 0);
  struct termios modes {};
  tcgetattr(held, &modes);
  modes.c_oflag &= ~static_cast<tcflag_t>(ONLCR);  // the child's "\n" as it is
  tcsetattr(held, TCSANOW, &modes);

  std::vector<std::string> line = {QUORVANE_CONFIG_PATH};
  line.insert(line.end(), arguments.begin(), arguments.end());
  testing_support::ProgramLine program(line, testing_support::EnvironmentWith({}, "TARNEXA_"));
  testing_support::ChildStreams streams;
  streams.in = "/dev/null";
  streams.out = slave.c_str();
  const pid_t pid = testing_support::StartChild(program, streams);
  EXPECT_GT(pid, 0);
  std::string out;
  char buffer[4096];
  // Read while the child writes, so that it never waits on a full terminal,
  // until it has ended and nothing is left to read.
  int wait_status = 0;
  bool ended = false;
  for (int rounds = 0; rounds < 300; ++rounds) {
    pollfd ready{master, POLLIN, 0};
    if (poll(&ready, 1, 100) > 0) {
      const ssize_t got = read(master, buffer, sizeof buffer);
      if (got <= 0) break;
      out.append(buffer, static_cast<std::size_t>(got));
      continue;
    }
    if (ended) break;
    ended = waitpid(pid, &wait_status, WNOHANG) == pid;
  }
  EXPECT_TRUE(ended);
  EXPECT_EQ(testing_support::EndOf(wait_status).status, 0);
  close(held);
  close(master);
  return out;
}

TEST(HelpTerminalTest, TheHelpFitsTheTerminal) {
  for (const unsigned short columns : {60, 100, 132}) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--help"}, std::vector<std::string>{"help", "check"}}) {
      SCOPED_TRACE(std::to_string(columns) + " columns, " + arguments.back());
      const std::string out = HelpOnATerminal(columns, arguments);
      ASSERT_NE(out.find("Usage: "), std::string::npos) << out;
      EXPECT_LE(WidestLine(out), columns) << out;
      EXPECT_GT(WidestLine(out), columns - 15u) << out;
    }
  }
}

}  // namespace
}  // namespace tools_test
