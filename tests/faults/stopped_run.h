// An entry point run in a child process armed to stop after the nth
// operation of the platform layer: on POSIX a fork, on Windows the program
// fault_stop_child beside the test program, started with the entry point's
// name, n and the file's path.
#ifndef MAVRELON_TESTS_FAULTS_STOPPED_RUN_H_
#define MAVRELON_TESTS_FAULTS_STOPPED_RUN_H_

#include <string>

#include "entry_points.h"

namespace faults {

// What the child's exit status says.
constexpr int kRanWhole = 0;      // the nth operation was not met; the call gave 0
constexpr int kCallFailed = 1;    // not met; the call gave its failure
constexpr int kBadArguments = 3;  // the child was started wrongly

// The child's exit status (fault_seam::kStopExitCode when it stopped), or -1
// when it could not be run or ended otherwise.
int RunStoppingAfter(const EntryPoint& entry, const std::wstring& path, unsigned long nth);

// The child's body: arms the seam and calls entry; its exit status.
int StoppedRunBody(const EntryPoint& entry, const std::wstring& path, unsigned long nth);

// Whether name, beside the host's file "quorvane.xml", is what a crash of
// its replacement may leave, and whether the next replacement removes it.
bool CrashLeftover(const std::string& name);
bool RemovedByTheNextWrite(const std::string& name);
// Whether it is the old file, moved aside by a swap that did not finish.
bool OldContentAside(const std::string& name);

}  // namespace faults

#endif  // MAVRELON_TESTS_FAULTS_STOPPED_RUN_H_
