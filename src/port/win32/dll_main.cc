// The module keeps no state that needs the loader's help: its import state
// is initialised statically, so every notification just succeeds.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
