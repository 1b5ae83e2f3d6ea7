// Runs a function on a new thread with a stack of a given size, as a host's
// thread may have (1 MiB is the Windows default).
#ifndef MAVRELON_TESTS_RUN_WITH_STACK_H_
#define MAVRELON_TESTS_RUN_WITH_STACK_H_

#include <cstddef>
#include <functional>

namespace testing_support {

void RunWithStack(std::size_t stack_bytes, const std::function<void()>& body);

}  // namespace testing_support

#endif  // MAVRELON_TESTS_RUN_WITH_STACK_H_
