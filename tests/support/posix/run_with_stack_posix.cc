/*
 * Runs the body on a pthread with the requested stack size and joins it before returning.
 */
#include <pthread.h>

#include <stdexcept>

#include "run_with_stack.h"

namespace testing_support {
namespace {

void* Trampoline(void* body) {
  (*static_cast<const std::function<void()>*>(body))();
  return nullptr;
}

}  // namespace

void RunWithStack(std::size_t stack_bytes, const std::function<void()>& body) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, stack_bytes);
  pthread_t thread;
  // The thread gets only body's address, which stays valid because the caller is held in the join
  // below.
  const int error =
      pthread_create(&thread, &attributes, Trampoline, const_cast<std::function<void()>*>(&body));
  pthread_attr_destroy(&attributes);
  if (error != 0) throw std::runtime_error("cannot start a thread");
  pthread_join(thread, nullptr);
}

}  // namespace testing_support
