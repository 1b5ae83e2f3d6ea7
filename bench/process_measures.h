// Running one measurement in a process of its own, so that its peak memory
// is its own and not the benchmark's.
#ifndef MAVRELON_BENCH_PROCESS_MEASURES_H_
#define MAVRELON_BENCH_PROCESS_MEASURES_H_

#include <string>
#include <vector>

namespace mavrelon::bench {

// The file of the running program.
std::string SelfPath();

// The peak resident set of the calling process so far, in KiB; -1 when the
// system does not tell.
long long OwnPeakKib();

// Runs arguments[0] with the arguments (through the tests' child runner),
// waits for it, and gives the number that it printed last on its standard
// output; -1 when it could not be run, printed no number, or did not exit
// with 0.
long long NumberFromChild(const std::vector<std::string>& arguments);

}  // namespace mavrelon::bench

#endif  // MAVRELON_BENCH_PROCESS_MEASURES_H_
