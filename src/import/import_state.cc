#include "import/import_state.h"

#if defined(__SANITIZE_ADDRESS__)
#  define MAVRELON_POISON_GUARD 1
#elif defined(__has_feature)
#  if __has_feature(address_sanitizer)
#    define MAVRELON_POISON_GUARD 1
#  endif
#endif
#ifdef MAVRELON_POISON_GUARD
#  include <sanitizer/asan_interface.h>
#endif

namespace mavrelon {
namespace {

const ImportCall* running = nullptr;

}  // namespace

ImportState& State() {
  static ImportState state;
  return state;
}

void ResetImportState() { State().partial_configuration = true; }

// Under AddressSanitizer a write past the end of the element path stops the
// import where it happens, instead of landing in the guard unseen.
ImportCall::ImportCall(bool temporary) : temp_import_mode(temporary) {
#ifdef MAVRELON_POISON_GUARD
  ASAN_POISON_MEMORY_REGION(element_path.guard(), ElementPath::kGuardSize);
#endif
  running = this;
}

ImportCall::~ImportCall() {
  running = nullptr;
#ifdef MAVRELON_POISON_GUARD
  ASAN_UNPOISON_MEMORY_REGION(element_path.guard(), ElementPath::kGuardSize);
#endif
}

const ImportCall* RunningImport() { return running; }

}  // namespace mavrelon
