// What the benchmarks time and measure: the module's two directions and, as
// their baselines, TinyXML's own load and save of the same file.
#ifndef MAVRELON_BENCH_OPERATIONS_H_
#define MAVRELON_BENCH_OPERATIONS_H_

#include <string>

namespace mavrelon::bench {

enum class Operation {
  kImport,    // ImportFromXml against the recording fake host
  kLoadFile,  // TiXmlDocument::LoadFile: the import's baseline
  kExport,    // ExportToXml against the recording fake host
  kLoadSave,  // LoadFile, then SaveFile into the same file: the export's baseline
};

const char* NameOf(Operation operation);
// False for a name that is none of the above.
bool OperationNamed(const std::string& name, Operation* operation);

// Whether the operation changes its file, so that each run needs a fresh copy.
bool Writes(Operation operation);

// Runs the operation once on the file at path (UTF-8). False when it did not
// give the result that a well-formed host file must give.
bool Run(Operation operation, const std::string& path);

// Puts the host's fake store and the import's module-wide state back to where
// a freshly loaded module starts, outside the time measured.
void ResetHost();

}  // namespace mavrelon::bench

#endif  // MAVRELON_BENCH_OPERATIONS_H_
