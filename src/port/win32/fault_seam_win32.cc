#include <cstdlib>

#include <windows.h>

#include "port/fault_seam.h"

namespace mavrelon::port::fault_seam {

std::uint32_t ErrorValueOf(Fault fault) {
  switch (fault) {
    case Fault::kIoError: return ERROR_IO_DEVICE;
    case Fault::kAccessDenied: return ERROR_ACCESS_DENIED;
    default: return ERROR_DISK_FULL;
  }
}

namespace internal {

// As a crash: no DLL detach, no exit handlers, no flush of the C runtime.
void StopProcess() {
  ::TerminateProcess(::GetCurrentProcess(), kStopExitCode);
  // Not reached when the system ends the process; should it refuse, the
  // process still ends at once rather than wait.
  std::_Exit(kStopExitCode);
}

}  // namespace internal
}  // namespace mavrelon::port::fault_seam
