// The import's module-wide state. It takes its first values when the library
// is loaded and lives until it is unloaded; the export uses none of it. There
// is no lock: the host must not run two imports at the same time.
#ifndef MAVRELON_IMPORT_IMPORT_STATE_H_
#define MAVRELON_IMPORT_IMPORT_STATE_H_

#include "host/host.h"
#include "import/element_path.h"

namespace mavrelon {

struct ImportState {
  // True only while the temporary import that set it runs.
  bool temp_import_mode = false;
  host::LogHandle log_session = 0;
  // Set by every value warning of the running import; cleared at its start.
  int value_warning_logged = 0;
  // Survives between imports: a file without partial_configuration is
  // governed by what the previous import left here.
  bool partial_configuration = true;
  host::SettingsRecord imported_settings;
  // Empty outside a walk.
  ElementPath element_path;
};

ImportState& State();

// Back to the values of a freshly loaded library, releasing what the state
// holds. For tests, which run many imports in one load.
void ResetImportState();

}  // namespace mavrelon

#endif  // MAVRELON_IMPORT_IMPORT_STATE_H_
