// A test body run in a child process (POSIX), for limits and signals that
// must not reach the test runner.
#ifndef MAVRELON_TESTS_SUPPORT_CHILD_PROCESS_H_
#define MAVRELON_TESTS_SUPPORT_CHILD_PROCESS_H_

#include <functional>

namespace testing_support {

// Runs body in a forked child and gives its exit status, or 128 + the signal
// that ended it. Throws std::runtime_error when the child cannot be made or
// waited for.
int InChild(const std::function<int()>& body);

}  // namespace testing_support

#endif  // MAVRELON_TESTS_SUPPORT_CHILD_PROCESS_H_
