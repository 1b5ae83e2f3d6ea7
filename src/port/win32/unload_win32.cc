// What FreeLibrary leaves behind of a DLL's static runtime, and its return.
#include <windows.h>

#include <pthread.h>

#include <array>
#include <cstdlib>

#include "port/port.h"

// libstdc++ (eh_alloc.cc): frees the emergency exception pool, which it
// otherwise keeps for the life of the process.
namespace __gnu_cxx {
void __freeres() noexcept;
}  // namespace __gnu_cxx

namespace mavrelon::port {
namespace {

bool freed_by_host = false;

// Every index TlsAlloc can hand out.
constexpr DWORD kTlsIndexes = TLS_MINIMUM_AVAILABLE + 1024;

// The DLL's TLS callbacks (the C runtime's and winpthreads') as the loader
// calls them when a thread ends: winpthreads closes the thread's handles,
// runs its key destructors (emulated TLS included) and clears its slot.
void RunThreadExitCallbacks() {
  HMODULE module = nullptr;
  if (!::GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCWSTR>(&RunThreadExitCallbacks), &module))
    return;
  const auto* base = reinterpret_cast<const unsigned char*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& entry =
      headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_TLS];
  if (entry.VirtualAddress == 0) return;
  const auto* directory = reinterpret_cast<const IMAGE_TLS_DIRECTORY*>(base + entry.VirtualAddress);
  auto* callback = reinterpret_cast<PIMAGE_TLS_CALLBACK*>(directory->AddressOfCallBacks);
  for (; callback != nullptr && *callback != nullptr; ++callback)
    (*callback)(module, DLL_THREAD_DETACH, nullptr);
}

// winpthreads keeps its TLS index to itself and never frees it: every load
// would take one more, and once the process's 1,088 are gone the next load
// aborts the host. Its index is the one slot that its thread exit clears.
void ReleaseThreadState() {
  // The thread that frees the DLL gets a record if it has none, so that the
  // slot shows even when other threads made the calls.
  pthread_self();
  std::array<void*, kTlsIndexes> before{};
  for (DWORD index = 0; index < kTlsIndexes; ++index) before[index] = ::TlsGetValue(index);
  RunThreadExitCallbacks();
  DWORD cleared = TLS_OUT_OF_INDEXES;
  int count = 0;
  for (DWORD index = 0; index < kTlsIndexes; ++index) {
    if (before[index] != nullptr && ::TlsGetValue(index) == nullptr) {
      cleared = index;
      ++count;
    }
  }
  // Anything but exactly one slot is not what winpthreads does: keep the
  // index rather than free one that is not its own.
  if (count == 1) ::TlsFree(cleared);
}

void ReleaseRuntime() {
  if (!freed_by_host) return;
  ReleaseThreadState();
  __gnu_cxx::__freeres();
}

// The C runtime runs a DLL's exit functions last registered first, static
// destructors among them. Registered here, before any C++ constructor runs,
// ReleaseRuntime comes after every destructor, when no code of the DLL can
// use the runtime any more.
void RegisterRelease() { std::atexit(ReleaseRuntime); }

__attribute__((section(".CRT$XCU"), used)) void (*const register_release)() = RegisterRelease;

}  // namespace

void NoteDllNotification(DWORD reason, LPVOID reserved) {
  // At process exit other threads are gone mid-call and the system takes
  // everything back anyway.
  if (reason == DLL_PROCESS_DETACH) freed_by_host = reserved == nullptr;
}

}  // namespace mavrelon::port
