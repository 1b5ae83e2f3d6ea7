// The table that the benchmark run ends with: each direction's time against
// its baseline, time per MB at each size, and peak memory, with the targets.
#ifndef MAVRELON_BENCH_REPORT_H_
#define MAVRELON_BENCH_REPORT_H_

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "operations.h"

namespace mavrelon::bench {

struct Measured {
  double milliseconds = -1;  // the fastest run; -1: not measured
  long long peak_kib = -1;   // peak resident set of a process that ran it once
  // Instructions that one run executed, counted by callgrind; -1: not counted.
  long long instructions = -1;
};

struct SizeResults {
  int megabytes = 0;
  std::size_t bytes = 0;  // of the generated file
  std::map<Operation, Measured> operations;
};

// Prints the table and gives whether every target that the run measured was
// met: import and export within 1.2 times their baselines at 10 MB, time per
// MB at 50 MB within 15% of that at 1 MB, peak memory within 1.1 times the
// baseline's at every size; and where instructions were counted, the import
// within 1.03 times LoadFile's and the export within 0.91 times
// LoadFile+SaveFile's at every size.
bool PrintReport(const std::vector<SizeResults>& sizes, std::FILE* out);

// A hostile file's import and export, against the host file of its size.
struct HostileResults {
  std::string shape;
  int level = 0;  // how deep the shape went (GenerateHostileFile)
  int megabytes = 0;
  std::size_t bytes = 0;
  long long exported_bytes = -1;  // the size of the file that the export wrote
  std::map<Operation, Measured> operations;
};

// Each hostile file's time and peak memory as ratios to the host file's of
// the same size, what its export wrote against what it read, and the largest
// of each.
void PrintHostileReport(const std::vector<SizeResults>& sizes,
                        const std::vector<HostileResults>& hostile, std::FILE* out);

}  // namespace mavrelon::bench

#endif  // MAVRELON_BENCH_REPORT_H_
