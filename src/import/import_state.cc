#include "import/import_state.h"

namespace mavrelon {

ImportState& State() {
  static ImportState state;
  return state;
}

void ResetImportState() {
  ImportState& state = State();
  state.imported_settings.Clear();
  state.temp_import_mode = false;
  state.log_session = 0;
  state.value_warning_logged = 0;
  state.partial_configuration = true;
  state.element_path.Clear();
}

}  // namespace mavrelon
