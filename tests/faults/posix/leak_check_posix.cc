#include "leak_check.h"

// The sanitizers' own names, reserved for them.
// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)

// Present when the program is linked with AddressSanitizer (the test preset);
// the weak declaration leaves a null pointer otherwise.
extern "C" int __lsan_do_recoverable_leak_check() __attribute__((weak));

// TinyXML's parser is not exception-safe: when memory runs out half-way, it
// loses the nodes it was building, and nothing outside it can release them.
// Only leaks from inside it are excused. The library has no frame pointers,
// so only the slow unwinder sees that an allocation came from there.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:TiXmlDocument::Parse\n";
}
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() {
  return "fast_unwind_on_malloc=0";
}

namespace faults {

bool LeaksFound() {
  return __lsan_do_recoverable_leak_check != nullptr && __lsan_do_recoverable_leak_check() != 0;
}

bool CanFindLeaks() { return __lsan_do_recoverable_leak_check != nullptr; }

}  // namespace faults

// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
