// What a DLL of this build must do so that a host can load and free it any
// number of times. Each DLL carries its own copy of the C++ runtime and of
// winpthreads, and their copies keep, in the host's process, what they made
// for the DLL: the exception emergency pool, a TLS index, and the calling
// thread's record with two handles. FreeLibrary gives none of it back.
#ifndef MAVRELON_PORT_WIN32_UNLOAD_WIN32_H_
#define MAVRELON_PORT_WIN32_UNLOAD_WIN32_H_

#include <windows.h>

namespace mavrelon::port {

// Called by the DLL's DllMain on every notification. On DLL_PROCESS_DETACH by
// FreeLibrary (reserved null), what the runtime made is given back after the
// DLL's last static destructor has run; at process exit nothing is done.
void NoteDllNotification(DWORD reason, LPVOID reserved);

}  // namespace mavrelon::port

#endif  // MAVRELON_PORT_WIN32_UNLOAD_WIN32_H_
