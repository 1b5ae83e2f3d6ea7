#include <unistd.h>

#include <cerrno>

#include "port/fault_seam.h"

namespace mavrelon::port::fault_seam {

std::uint32_t ErrorValueOf(Fault fault) {
  switch (fault) {
    case Fault::kIoError: return EIO;
    case Fault::kAccessDenied: return EACCES;
    default: return ENOSPC;
  }
}

namespace internal {

// As a crash: no exit handlers, no flush of stdio's buffers.
void StopProcess() { ::_exit(kStopExitCode); }

}  // namespace internal
}  // namespace mavrelon::port::fault_seam
