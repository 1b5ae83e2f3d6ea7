/*
 * Maps each benchmark operation to its printed name and to the call that performs it, turning the
 * different success results into one bool. Run neither resets state nor copies files, so callers
 * use ResetHost and, where Writes says so, supply a fresh copy beforehand.
 */
#include "operations.h"

#include <tinyxml.h>

#include "fake_host.h"
#include "import/import_state.h"
#include "mavrelon.h"

namespace mavrelon::bench {
namespace {

// The benchmark's own paths are ASCII, so widening them byte by byte names
// the same file.
std::wstring Widen(const std::string& path) { return std::wstring(path.begin(), path.end()); }

}  // namespace

const char* NameOf(Operation operation) {
  switch (operation) {
    case Operation::kImport: return "ImportFromXml";
    case Operation::kLoadFile: return "LoadFile";
    case Operation::kExport: return "ExportToXml";
    case Operation::kLoadSave: return "LoadFile+SaveFile";
  }
  return "?";
}

// Compares with NameOf's results, so the two directions cannot drift apart; *operation is left
// alone when nothing matches.
bool OperationNamed(const std::string& name, Operation* operation) {
  for (Operation candidate :
       {Operation::kImport, Operation::kLoadFile, Operation::kExport, Operation::kLoadSave}) {
    if (name == NameOf(candidate)) {
      *operation = candidate;
      return true;
    }
  }
  return false;
}

bool Writes(Operation operation) {
  return operation == Operation::kExport || operation == Operation::kLoadSave;
}

bool Run(Operation operation, const std::string& path) {
  switch (operation) {
    case Operation::kImport: return ImportFromXml(Widen(path).c_str()) == 0;
    case Operation::kLoadFile: {
      // The document is destroyed before Run returns, so freeing its tree counts in the
      // measurement.
      TiXmlDocument document;
      return document.LoadFile(path.c_str());
    }
    case Operation::kExport: return ExportToXml(Widen(path).c_str()) == 0;
    case Operation::kLoadSave: {
      TiXmlDocument document;
      // A failed load skips the save and so leaves the file as it was.
      return document.LoadFile(path.c_str()) && document.SaveFile(path.c_str());
    }
  }
  return false;
}

void ResetHost() {
  fake_host::Reset();
  ResetImportState();
}

}  // namespace mavrelon::bench
