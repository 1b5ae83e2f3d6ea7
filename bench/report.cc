/*
 * Turns the measurements of a benchmark run into printed tables and a verdict. A Report prints
 * times per direction, then instructions, then peaks; each step hands its ratios to Check, which
 * compares them with upper bounds and gathers the outcome in all_met_, so the closing line must
 * come last. An unmeasured value is negative, becomes a NaN in Ratio and is skipped by Check.
 * Every SizeResults needs an entry for all four operations, since at() throws on a missing one.
 * The hostile table uses the same ratios but has no targets.
 */
#include "report.h"

#include <cmath>
#include <utility>

namespace mavrelon::bench {
namespace {

constexpr double kTimeRatioTarget = 1.2;
constexpr double kGrowthTarget = 1.15;
constexpr double kPeakRatioTarget = 1.1;
// Times spells this size out in its label, so the two must change together.
constexpr int kTimeRatioSize = 10;

struct Direction {
  const char* title;
  Operation module;
  Operation baseline;
  // Instructions are counted exactly, without the machine's drift, so their
  // ratio is held closer than the time's.
  double instruction_target;
};
constexpr Direction kDirections[] = {
    {"import", Operation::kImport, Operation::kLoadFile, 1.03},
    {"export", Operation::kExport, Operation::kLoadSave, 0.91},
};

// Not a number when either side was not measured.
double Ratio(double value, double baseline) {
  return value < 0 || baseline <= 0 ? std::nan("") : value / baseline;
}

// Divides by the file's real size in units of 1,000,000 bytes, not by the nominal megabytes: 60 ms
// for 12,000,000 bytes gives 5 ms/MB. An empty file gives a NaN.
double PerMegabyte(const SizeResults& size, Operation operation) {
  const Measured& m = size.operations.at(operation);
  return Ratio(m.milliseconds, static_cast<double>(size.bytes) / 1e6);
}

const char* Verdict(bool met) { return met ? "met" : "NOT MET"; }

class Report {
 public:
  Report(const std::vector<SizeResults>& sizes, std::FILE* out) : sizes_(sizes), out_(out) {}

  bool Print() {
    for (const Direction& d : kDirections) Times(d);
    Instructions();
    Peaks();
    std::fprintf(out_, "\ntargets: %s\n", all_met_ ? "all met" : "NOT ALL MET");
    return all_met_;
  }

 private:
  // Nothing to check where a side was not measured (filtered out).
  void Check(const char* what, double value, double target) {
    // A NaN is never <= target, so without this return an unmeasured ratio would count as a missed
    // target.
    if (std::isnan(value)) return;
    // The unrounded value decides: 1.2004 against 1.20 prints as 1.200 and is NOT MET.
    const bool met = value <= target;
    all_met_ = all_met_ && met;
    std::fprintf(out_, "  %-44s %6.3f (target <= %.2f) %s\n", what, value, target, Verdict(met));
  }

  void Times(const Direction& d) {
    std::fprintf(out_, "\n%s: %s against %s, fastest of the repetitions\n", d.title,
                 NameOf(d.module), NameOf(d.baseline));
    std::fprintf(out_, "  %7s %10s %10s %7s %12s %12s\n", "size", "module ms", "base ms", "ratio",
                 "module ms/MB", "base ms/MB");
    for (const SizeResults& size : sizes_) {
      const double module = size.operations.at(d.module).milliseconds;
      const double baseline = size.operations.at(d.baseline).milliseconds;
      std::fprintf(out_, "  %4d MB %10.2f %10.2f %7.3f %12.2f %12.2f\n", size.megabytes, module,
                   baseline, Ratio(module, baseline), PerMegabyte(size, d.module),
                   PerMegabyte(size, d.baseline));
    }
    const SizeResults* first = Find(1);
    const SizeResults* ten = Find(kTimeRatioSize);
    const SizeResults* fifty = Find(50);
    if (ten != nullptr) {
      const std::string what = std::string(d.title) + " / baseline at 10 MB";
      Check(what.c_str(),
            Ratio(ten->operations.at(d.module).milliseconds,
                  ten->operations.at(d.baseline).milliseconds),
            kTimeRatioTarget);
    }
    // Growth compares the module with itself: 4 ms/MB at 1 MB and 4.4 at 50 MB give 1.1, within
    // 1.15. Both sizes must be in the run.
    if (first != nullptr && fifty != nullptr) {
      const std::string what = std::string(d.title) + " ms/MB at 50 MB / at 1 MB";
      Check(what.c_str(), Ratio(PerMegabyte(*fifty, d.module), PerMegabyte(*first, d.module)),
            kGrowthTarget);
    }
  }

  void Instructions() {
    // One counted operation at any size is enough for the table; with none, the return below
    // leaves all_met_ untouched.
    bool counted = false;
    for (const SizeResults& size : sizes_)
      for (const auto& entry : size.operations) counted = counted || entry.second.instructions >= 0;
    if (!counted) {
      std::fprintf(out_, "\ninstructions: not counted (no valgrind)\n");
      return;
    }
    std::fprintf(out_, "\ninstructions of one run, millions, counted by callgrind\n");
    std::fprintf(out_, "  %7s", "size");
    for (const Direction& d : kDirections)
      std::fprintf(out_, " %10s %10s %7s", d.title, "baseline", "ratio");
    std::fprintf(out_, "\n");
    // Check prints a line of its own at once, so the ratios wait here until the last table row is
    // complete. Each carries its direction's bound: 93 million against 100 million is 0.93, met
    // for import at 1.03 but not for export at 0.91.
    std::vector<std::pair<std::string, std::pair<double, double>>> ratios;
    for (const SizeResults& size : sizes_) {
      std::fprintf(out_, "  %4d MB", size.megabytes);
      for (const Direction& d : kDirections) {
        const double module = static_cast<double>(size.operations.at(d.module).instructions);
        const double baseline = static_cast<double>(size.operations.at(d.baseline).instructions);
        std::fprintf(out_, " %10.1f %10.1f %7.3f", module / 1e6, baseline / 1e6,
                     Ratio(module, baseline));
        ratios.push_back({std::string(d.title) + " instructions / baseline at " +
                              std::to_string(size.megabytes) + " MB",
                          {Ratio(module, baseline), d.instruction_target}});
      }
      std::fprintf(out_, "\n");
    }
    for (const auto& [what, ratio] : ratios) Check(what.c_str(), ratio.first, ratio.second);
  }

  // Has no early return as Instructions has: with no peaks measured the table still appears, with
  // nan ratios and no checks.
  void Peaks() {
    std::fprintf(out_, "\npeak resident memory, MiB, one process per measurement\n");
    std::fprintf(out_, "  %7s", "size");
    for (const Direction& d : kDirections)
      std::fprintf(out_, " %10s %10s %7s", d.title, "baseline", "ratio");
    std::fprintf(out_, "\n");
    std::vector<std::pair<std::string, double>> ratios;
    for (const SizeResults& size : sizes_) {
      std::fprintf(out_, "  %4d MB", size.megabytes);
      for (const Direction& d : kDirections) {
        const double module = static_cast<double>(size.operations.at(d.module).peak_kib);
        const double baseline = static_cast<double>(size.operations.at(d.baseline).peak_kib);
        std::fprintf(out_, " %10.1f %10.1f %7.3f", module / 1024, baseline / 1024,
                     Ratio(module, baseline));
        ratios.emplace_back(
            std::string(d.title) + " peak / baseline at " + std::to_string(size.megabytes) + " MB",
            Ratio(module, baseline));
      }
      std::fprintf(out_, "\n");
    }
    for (const auto& [what, ratio] : ratios) Check(what.c_str(), ratio, kPeakRatioTarget);
  }

  // Gives the first entry of that nominal size, or null when the run left it out. The pointer
  // leads into the caller's vector.
  const SizeResults* Find(int megabytes) const {
    for (const SizeResults& size : sizes_)
      if (size.megabytes == megabytes) return &size;
    return nullptr;
  }

  const std::vector<SizeResults>& sizes_;
  std::FILE* const out_;
  // Only ever goes from true to false, so a run that measured nothing ends as all met.
  bool all_met_ = true;
};

}  // namespace

bool PrintReport(const std::vector<SizeResults>& sizes, std::FILE* out) {
  return Report(sizes, out).Print();
}

void PrintHostileReport(const std::vector<SizeResults>& sizes,
                        const std::vector<HostileResults>& hostile, std::FILE* out) {
  if (hostile.empty()) return;
  std::fprintf(out, "\nhostile files within the limits, against the host file of the same size\n");
  std::fprintf(out, "  %-15s %5s %7s %-13s %10s %10s %7s %10s %9s\n", "shape", "level", "size",
               "direction", "ms", "host ms", "ratio", "peak ratio", "out / in");
  // Zero is the floor: a column with no measured ratio ends as 0.000 in the last line.
  double worst_time = 0;
  double worst_peak = 0;
  double worst_growth = 0;
  for (const HostileResults& h : hostile) {
    const SizeResults* typical = nullptr;
    // The loop has no break, so the last entry of a size wins, where Find takes the first.
    for (const SizeResults& size : sizes)
      if (size.megabytes == h.megabytes) typical = &size;
    // Without a host file of the same size there is nothing to divide by; the shape gets no row
    // and no part in the largest ratios.
    if (typical == nullptr) continue;
    for (const auto& [operation, measured] : h.operations) {
      const Measured& base = typical->operations.at(operation);
      const double time = Ratio(measured.milliseconds, base.milliseconds);
      const double peak =
          Ratio(static_cast<double>(measured.peak_kib), static_cast<double>(base.peak_kib));
      // Output growth belongs to the export alone; other rows show nan. Reading 10,000,000 bytes
      // and writing 12,000,000 gives 1.2.
      const double growth =
          operation == Operation::kExport
              ? Ratio(static_cast<double>(h.exported_bytes), static_cast<double>(h.bytes))
              : std::nan("");
      std::fprintf(out, "  %-15s %5d %4d MB %-13s %10.2f %10.2f %7.3f %10.3f %9.3f\n",
                   h.shape.c_str(), h.level, h.megabytes, NameOf(operation), measured.milliseconds,
                   base.milliseconds, time, peak, growth);
      if (!std::isnan(time) && time > worst_time) worst_time = time;
      if (!std::isnan(peak) && peak > worst_peak) worst_peak = peak;
      if (!std::isnan(growth) && growth > worst_growth) worst_growth = growth;
    }
  }
  std::fprintf(out, "  largest ratio: time %.3f, peak memory %.3f, export out / in %.3f\n",
               worst_time, worst_peak, worst_growth);
}

}  // namespace mavrelon::bench
