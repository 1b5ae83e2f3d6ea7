#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "posix/program_child.h"
#include "process_measures.h"

namespace mavrelon::bench {

std::string SelfPath() {
  char buffer[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
  return length > 0 ? std::string(buffer, static_cast<std::size_t>(length)) : std::string();
}

// VmHWM, not getrusage: a child's ru_maxrss counts what the process held
// before its exec too, and a forked copy of the benchmark holds a lot.
long long OwnPeakKib() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return -1;
  long long peak = -1;
  char line[256];
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::strncmp(line, "VmHWM:", 6) == 0) peak = std::strtoll(line + 6, nullptr, 10);
  }
  std::fclose(status);
  return peak;
}

long long NumberFromChild(const std::vector<std::string>& arguments) {
  const testing_support::ProgramLine line(arguments, testing_support::EnvironmentWith({}));
  std::string output;
  if (testing_support::RunForOutput(line, &output).status != 0) return -1;
  const std::size_t last = output.find_last_of("0123456789");
  if (last == std::string::npos) return -1;
  const std::size_t first = output.find_last_not_of("0123456789", last);
  return std::strtoll(output.c_str() + (first == std::string::npos ? 0 : first + 1), nullptr, 10);
}

}  // namespace mavrelon::bench
