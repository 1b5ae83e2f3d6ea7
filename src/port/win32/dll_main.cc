// The module's import state is initialised statically; the loader's
// notifications only serve to give the runtime back on unload.
#include <windows.h>

#include "port/win32/unload_win32.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
  mavrelon::port::NoteDllNotification(reason, reserved);
  return TRUE;
}
