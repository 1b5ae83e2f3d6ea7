// The module's entry points as the fault sweeps call them on a host's file.
#ifndef MAVRELON_TESTS_FAULTS_ENTRY_POINTS_H_
#define MAVRELON_TESTS_FAULTS_ENTRY_POINTS_H_

#include <ostream>
#include <string>

#include "mavrelon.h"

namespace faults {

struct EntryPoint {
  const char* name;
  int (*run)(const std::wstring& path);
  int failed;  // the result of a call that did nothing
};

inline int RunExport(const std::wstring& path) { return ExportToXml(path.c_str()); }
inline int RunImport(const std::wstring& path) { return ImportFromXml(path.c_str()); }
inline int RunTempImport(const std::wstring& path) {
  return AdvancedOp(path.c_str(), L"mxq_temp_import");
}

inline const EntryPoint kEntryPoints[] = {
    {"Export", RunExport, -1},
    {"Import", RunImport, 2},
    {"TempImport", RunTempImport, 2},
};

inline void PrintTo(const EntryPoint& entry, std::ostream* out) { *out << entry.name; }

}  // namespace faults

#endif  // MAVRELON_TESTS_FAULTS_ENTRY_POINTS_H_
