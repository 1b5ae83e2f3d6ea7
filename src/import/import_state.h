// The import's state: what one import keeps from its start to its end, made
// by the entry point and passed down, and the one value that lives between
// imports. There is no lock: the host must not run two imports at the same
// time.
#ifndef MAVRELON_IMPORT_IMPORT_STATE_H_
#define MAVRELON_IMPORT_IMPORT_STATE_H_

#include "host/host.h"
#include "import/element_path.h"

namespace mavrelon {

// Takes its first value when the library is loaded and lives until it is
// unloaded; the export uses none of it.
struct ImportState {
  // A file without partial_configuration is governed by what the previous
  // import left here.
  bool partial_configuration = true;
};

ImportState& State();

// Back to the value of a freshly loaded library. For tests, which run many
// imports in one load.
void ResetImportState();

// One import, from the opening of its log session to its close.
struct ImportCall {
  explicit ImportCall(bool temporary);
  ~ImportCall();
  ImportCall(const ImportCall&) = delete;
  ImportCall& operator=(const ImportCall&) = delete;

  const bool temp_import_mode;
  host::LogHandle log_session = 0;
  // Set by every value warning of this import.
  int value_warning_logged = 0;
  host::SettingsRecord imported_settings;
  // Empty outside the walk.
  ElementPath element_path;
};

// The import that is running, for tests and fuzzers that look at it from
// the host's calls; null between imports.
const ImportCall* RunningImport();

}  // namespace mavrelon

#endif  // MAVRELON_IMPORT_IMPORT_STATE_H_
