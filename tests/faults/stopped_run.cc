/*
 * Runs one entry point under an armed stop and maps its result to an exit status.
 */
#include "stopped_run.h"

#include "port/fault_seam.h"

namespace faults {

int StoppedRunBody(const EntryPoint& entry, const std::wstring& path, unsigned long nth) {
  namespace seam = mavrelon::port::fault_seam;
  seam::Arm(nth, seam::Fault::kStop);
  const int result = entry.run(path);
  seam::Disarm();
  // Reached only if the stop did not end the process.
  return result == 0 ? kRanWhole : kCallFailed;
}

}  // namespace faults
