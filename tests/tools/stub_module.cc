// A module that writes the store as a real import does and then reports the
// import as failed (1), for the tool's rule that only a 0 is committed.
#include <cstdint>

#include "tarnexa.h"

#if defined(_WIN32)
#  define STUB_EXPORT extern "C" __declspec(dllexport)
#else
#  define STUB_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

int WriteAndFail() {
  wan_acceleration_settings settings{0, nullptr, 0, 77};
  cfg_set_wan_acceleration_settings(&settings);
  return 1;
}

}  // namespace

STUB_EXPORT int ExportToXml(const wchar_t*) { return 1; }
STUB_EXPORT int ImportFromXml(const wchar_t*) { return WriteAndFail(); }
STUB_EXPORT int AdvancedOp(const wchar_t*, const wchar_t*) { return WriteAndFail(); }
