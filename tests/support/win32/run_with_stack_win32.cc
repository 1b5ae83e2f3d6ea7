/*
 * Runs the body on a Win32 thread with the requested stack size and returns once it has ended.
 */
#include <windows.h>

#include <stdexcept>

#include "run_with_stack.h"

namespace testing_support {
namespace {

DWORD WINAPI Trampoline(LPVOID body) {
  (*static_cast<const std::function<void()>*>(body))();
  return 0;
}

}  // namespace

void RunWithStack(std::size_t stack_bytes, const std::function<void()>& body) {
  // The flag makes stack_bytes the reserved size; without it the number would set the initial
  // commit.
  HANDLE thread =
      CreateThread(nullptr, stack_bytes, Trampoline, const_cast<std::function<void()>*>(&body),
                   STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (thread == nullptr) throw std::runtime_error("cannot start a thread");
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
}

}  // namespace testing_support
