// The module's import state is initialised statically; the loader's
// notifications only serve to give the runtime back on unload.
#include <windows.h>

#include <ios>
#include <new>

#include "port/port.h"

namespace {

// TinyXML's header brings <iostream>, whose last teardown flushes the
// standard streams and asks std::uncaught_exception() on the way; that first
// use of thread-local storage at unload makes winpthreads create a lock that
// nothing can destroy (two semaphores a cycle). The module never writes to
// those streams, so one reference that is never dropped keeps the teardown
// from happening. It lives in static storage, not on the heap.
alignas(std::ios_base::Init) unsigned char streams_storage[sizeof(std::ios_base::Init)];
const std::ios_base::Init* const streams_kept = new (streams_storage) std::ios_base::Init;

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
  mavrelon::port::NoteDllNotification(reason, reserved);
  return TRUE;
}
