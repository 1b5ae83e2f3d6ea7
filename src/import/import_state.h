// The import's module-wide state. It takes its first values when the library
// is loaded and lives until it is unloaded; the export uses none of it. There
// is no lock: the host must not run two imports at the same time.
#ifndef MAVRELON_IMPORT_IMPORT_STATE_H_
#define MAVRELON_IMPORT_IMPORT_STATE_H_

#include <cstddef>

#include "host/settings_record.h"
#include "tarnexa.h"

namespace mavrelon {

// Room for 259 characters and the terminator.
constexpr std::size_t kElementPathSize = 260;
static_assert(kElementPathSize * sizeof(wchar_t) % 8 == 0,
              "the guard must follow the path directly");

struct ImportState {
  // True only while the temporary import that set it runs.
  bool temp_import_mode = false;
  log_handle log_session = 0;
  // Set by every value warning of the running import; cleared at its start.
  int value_warning_logged = 0;
  // Survives between imports: a file without partial_configuration is
  // governed by what the previous import left here.
  bool partial_configuration = true;
  SettingsRecord imported_settings;
  // A backslash before each element name, from the top-level element down to
  // the one being handled. Empty outside a walk; never longer than 259.
  alignas(8) wchar_t element_path[kElementPathSize] = {};
  // Never read or written: a write past the end of the path lands here first,
  // with no padding between (the path's size in bytes is a multiple of 8).
  // The fuzzers poison it for AddressSanitizer; tests check it stays zero.
  alignas(8) unsigned char element_path_guard[8] = {};
  std::size_t element_path_length = 0;
};

ImportState& State();

// Back to the values of a freshly loaded library, releasing what the state
// holds. For tests, which run many imports in one load.
void ResetImportState();

}  // namespace mavrelon

#endif  // MAVRELON_IMPORT_IMPORT_STATE_H_
