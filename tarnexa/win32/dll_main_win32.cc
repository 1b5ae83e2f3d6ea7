// The stand-in keeps its state in static objects; the loader's notifications
// only serve to give the runtime back on unload.
#include <windows.h>

#include "port/port.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
  mavrelon::port::NoteDllNotification(reason, reserved);
  return TRUE;
}
