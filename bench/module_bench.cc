// The module against TinyXML, on generated host files of 1, 10 and 50 MB,
// and against itself on the hostile files of 1 and 10 MB (the worst cases
// within the loader's limits) next to the host file of the same size:
//   mavrelon_bench [--sizes=1,10,50] [Google Benchmark flags]
// Times come from Google Benchmark (the fastest of repeated runs, the module
// and its baseline interleaved in one run on the same file); peak memory from
// a process of its own per measurement:
//   mavrelon_bench --peak=<operation> <file>
// and instructions from that process run under valgrind's callgrind, which
// counts only what the operation executes (not the process's start), when
// valgrind is on the PATH and --instructions=off is not given. Where the
// kernel lets perf count, its count would be the same, but virtual machines
// seldom let it; callgrind counts alike everywhere.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "host_file_generator.h"
#include "hostile_file_generator.h"
#include "operations.h"
#include "process_measures.h"
#include "report.h"

namespace mavrelon::bench {
namespace {

namespace fs = std::filesystem;

constexpr Operation kOperations[] = {Operation::kImport, Operation::kLoadFile, Operation::kExport,
                                     Operation::kLoadSave};
// LoadFile too, to tell TinyXML's share of the time from the module's.
constexpr Operation kHostileOperations[] = {Operation::kImport, Operation::kLoadFile,
                                            Operation::kExport};
constexpr int kHostileSizes[] = {1, 10};

struct HostFile {
  int megabytes;
  std::size_t bytes;
  fs::path original;  // never changed
  fs::path work;      // a fresh copy for each run that writes
};

// Runs of a file that an operation writes start from a copy of the original,
// made outside the time measured.
const fs::path& Prepare(Operation operation, const HostFile& file) {
  if (!Writes(operation)) return file.original;
  fs::copy_file(file.original, file.work, fs::copy_options::overwrite_existing);
  return file.work;
}

void Measure(benchmark::State& state, Operation operation, const HostFile* file) {
  for (auto _ : state) {
    state.PauseTiming();
    const std::string path = Prepare(operation, *file).string();
    ResetHost();
    state.ResumeTiming();
    if (!Run(operation, path)) {
      state.SkipWithError("the operation failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file->bytes));
}

// Keeps the fastest repetition of each benchmark as it is reported. The runs
// are deterministic, so what makes one slower than another is the machine
// (other processes, the cache, frequency changes): the minimum is the
// measurement least disturbed by it.
class MinimumCollector : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min" && !run.error_occurred)
        minimums[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> minimums;  // in milliseconds, the unit registered
};

double Minimum(const std::vector<double>& values) {
  return *std::min_element(values.begin(), values.end());
}

std::string BenchmarkName(Operation operation, int megabytes) {
  return std::string(NameOf(operation)) + "/" + std::to_string(megabytes) + "MB";
}
std::string BenchmarkName(Operation operation, Hostile shape, int megabytes) {
  return std::string(NameOf(operation)) + "/" + NameOf(shape) + "/" + std::to_string(megabytes) +
         "MB";
}

HostFile WriteFile(const fs::path& folder, const std::string& name, int megabytes,
                   const std::string& text) {
  HostFile file{megabytes, text.size(), folder / (name + ".xml"),
                folder / ("work-" + name + ".xml")};
  std::ofstream(file.original, std::ios::binary)
      .write(text.data(), static_cast<std::streamsize>(text.size()));
  return file;
}

std::vector<int> ParseSizes(const std::string& list) {
  std::vector<int> sizes;
  std::size_t start = 0;
  while (start <= list.size()) {
    const std::size_t comma = list.find(',', start);
    const std::string item = list.substr(start, comma - start);
    char* end = nullptr;
    const long megabytes = std::strtol(item.c_str(), &end, 10);
    if (!item.empty() && *end == '\0' && megabytes > 0 && megabytes <= 1000)
      sizes.push_back(static_cast<int>(megabytes));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return sizes;
}

}  // namespace
}  // namespace mavrelon::bench

// What callgrind counts (--toggle-collect names it): one run, nothing else.
extern "C" __attribute__((noinline)) bool mavrelon_bench_measured_run(int operation,
                                                                      const char* path) {
  return mavrelon::bench::Run(static_cast<mavrelon::bench::Operation>(operation), path);
}

namespace mavrelon::bench {
namespace {

int PeakChild(const std::string& name, const std::string& path) {
  Operation operation;
  if (!OperationNamed(name, &operation)) return 2;
  ResetHost();
  if (!mavrelon_bench_measured_run(static_cast<int>(operation), path.c_str())) return 1;
  std::printf("%lld\n", OwnPeakKib());
  return 0;
}

// valgrind's path from PATH, or empty.
std::string FindValgrind() {
  const char* path = std::getenv("PATH");
  std::string rest = path != nullptr ? path : "";
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const fs::path candidate = fs::path(rest.substr(0, colon)) / "valgrind";
    std::error_code error;
    if (fs::is_regular_file(candidate, error)) return candidate.string();
    if (colon == std::string::npos) break;
    rest.erase(0, colon + 1);
  }
  return std::string();
}

// The instructions of one run of operation on path, in a child under
// callgrind; -1 when it could not be counted.
long long CountInstructions(const std::string& valgrind, const std::string& self,
                            Operation operation, const fs::path& path, const fs::path& folder) {
  const fs::path out = folder / "callgrind.out";
  const long long peak =
      NumberFromChild({valgrind, "--tool=callgrind", "-q", "--callgrind-out-file=" + out.string(),
                       "--toggle-collect=mavrelon_bench_measured_run", self,
                       std::string("--peak=") + NameOf(operation), path.string()});
  if (peak < 0) return -1;
  std::ifstream counts(out);
  long long instructions = -1;
  for (std::string line; std::getline(counts, line);) {
    if (line.rfind("summary:", 0) != 0) continue;
    char* end = nullptr;
    const long long count = std::strtoll(line.c_str() + 8, &end, 10);
    if (end != line.c_str() + 8 && count >= 0) instructions = count;
  }
  std::error_code ignored;
  fs::remove(out, ignored);
  return instructions;
}

int Main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]).rfind("--peak=", 0) == 0)
    return PeakChild(std::string(argv[1]).substr(7), argv[2]);

  std::vector<int> sizes = {1, 10, 50};
  bool count_instructions = true;
  // Defaults that flags given later override. Interleaving the repetitions
  // spreads the machine's drift over the module and its baseline alike.
  static char repetitions[] = "--benchmark_repetitions=9";
  static char min_time[] = "--benchmark_min_time=0.2";
  static char aggregates[] = "--benchmark_report_aggregates_only=true";
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  std::vector<char*> rest = {argv[0], repetitions, min_time, aggregates, interleave};
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument.rfind("--sizes=", 0) == 0)
      sizes = ParseSizes(argument.substr(8));
    else if (argument == "--instructions=off")
      count_instructions = false;
    else
      rest.push_back(argv[i]);
  }
  int rest_count = static_cast<int>(rest.size());
  benchmark::Initialize(&rest_count, rest.data());
  if (benchmark::ReportUnrecognizedArguments(rest_count, rest.data())) return 2;

  const fs::path folder =
      fs::temp_directory_path() / ("mavrelon-bench-" + std::to_string(std::random_device()()));
  fs::create_directories(folder);
  std::vector<HostFile> files;
  files.reserve(sizes.size());
  for (int megabytes : sizes) {
    files.push_back(WriteFile(folder, "host-" + std::to_string(megabytes) + "MB", megabytes,
                              GenerateHostFile(static_cast<std::size_t>(megabytes) * 1000000)));
  }
  // Beside the host files of the same sizes, so that their ratios come from
  // one run.
  struct HostileFile {
    Hostile shape;
    int level;
    HostFile file;
  };
  std::vector<HostileFile> hostile_files;
  for (int megabytes : kHostileSizes) {
    if (std::find(sizes.begin(), sizes.end(), megabytes) == sizes.end()) continue;
    for (Hostile shape : kHostileShapes) {
      const std::string name = std::string(NameOf(shape)) + "-" + std::to_string(megabytes) + "MB";
      int level = 0;
      const std::string text =
          GenerateHostileFile(shape, static_cast<std::size_t>(megabytes) * 1000000, &level);
      hostile_files.push_back({shape, level, WriteFile(folder, name, megabytes, text)});
    }
  }
  auto add = [](const std::string& name, Operation operation, const HostFile* file) {
    benchmark::RegisterBenchmark(name.c_str(), Measure, operation, file)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->ComputeStatistics("min", Minimum);
  };
  for (const HostFile& file : files) {
    for (Operation operation : kOperations)
      add(BenchmarkName(operation, file.megabytes), operation, &file);
  }
  for (const HostileFile& hostile : hostile_files) {
    for (Operation operation : kHostileOperations)
      add(BenchmarkName(operation, hostile.shape, hostile.file.megabytes), operation,
          &hostile.file);
  }
  MinimumCollector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);

  std::vector<SizeResults> results;
  const std::string self = SelfPath();
  const std::string valgrind = count_instructions ? FindValgrind() : std::string();
  bool ran = true;
  for (const HostFile& file : files) {
    SizeResults size{file.megabytes, file.bytes, {}};
    for (Operation operation : kOperations) {
      Measured& measured = size.operations[operation];
      const auto minimum = collector.minimums.find(BenchmarkName(operation, file.megabytes));
      if (minimum != collector.minimums.end()) measured.milliseconds = minimum->second;
      const fs::path& path = Prepare(operation, file);
      measured.peak_kib =
          NumberFromChild({self, std::string("--peak=") + NameOf(operation), path.string()});
      ran = ran && measured.peak_kib >= 0;
      if (!valgrind.empty()) {
        measured.instructions =
            CountInstructions(valgrind, self, operation, Prepare(operation, file), folder);
        ran = ran && measured.instructions >= 0;
      }
    }
    results.push_back(size);
  }
  std::vector<HostileResults> hostile_results;
  for (const auto& [shape, level, file] : hostile_files) {
    HostileResults hostile{NameOf(shape), level, file.megabytes, file.bytes, -1, {}};
    for (Operation operation : kHostileOperations) {
      Measured& measured = hostile.operations[operation];
      const auto minimum = collector.minimums.find(BenchmarkName(operation, shape, file.megabytes));
      if (minimum != collector.minimums.end()) measured.milliseconds = minimum->second;
      const fs::path& path = Prepare(operation, file);
      measured.peak_kib =
          NumberFromChild({self, std::string("--peak=") + NameOf(operation), path.string()});
      ran = ran && measured.peak_kib >= 0;
      if (operation == Operation::kExport && measured.peak_kib >= 0)
        hostile.exported_bytes = static_cast<long long>(fs::file_size(path));
    }
    hostile_results.push_back(hostile);
  }
  std::error_code ignored;
  fs::remove_all(folder, ignored);

  std::printf("\nfiles from GenerateHostFile (seed 1); MB = 10^6 bytes\n");
  PrintReport(results, stdout);
  PrintHostileReport(results, hostile_results, stdout);
  return ran ? 0 : 1;
}

}  // namespace
}  // namespace mavrelon::bench

int main(int argc, char** argv) { return mavrelon::bench::Main(argc, argv); }
