// The settings store and component queries, as the module imports them.
// Nothing that throws may leave these functions: each one gives 0 instead.
#include <algorithm>
#include <cwchar>
#include <vector>

#include "tarnexa.h"
#include "tarnexa/locations.h"
#include "tarnexa/store.h"

using tarnexa::Json;
using tarnexa::StoredSettings;

extern "C" {

// Writes to settings only after every step that can fail, so a caller that gets 0 finds it
// unchanged. On success database_path is a new array, to be released with
// cfg_free_wan_acceleration_settings; a pointer already there is overwritten, not freed.
int cfg_get_wan_acceleration_settings(wan_acceleration_settings* settings) {
  if (settings == nullptr) return 0;
  try {
    Json document;
    StoredSettings stored;
    if (!tarnexa::ReadStore(&document) || !tarnexa::DecodeSettings(document, &stored)) return 0;
    std::wstring path;
    if (stored.database_path)
      path = *stored.database_path;
    else if (!tarnexa::DefaultDatabasePath(&path)) {
      tarnexa::NoteStoreProblem(L"the host's default database path cannot be told");
      return 0;
    }
    wchar_t* copy = new wchar_t[path.size() + 1];
    // One more than the size, to take the terminating zero along.
    std::wmemcpy(copy, path.c_str(), path.size() + 1);
    settings->enabled = stored.enabled;
    settings->database_path = copy;
    settings->protocols = stored.protocols;
    settings->max_disk_cache_size_mb = stored.max_disk_cache_size_mb;
    return 1;
  } catch (...) {
    return 0;
  }
}

int cfg_set_wan_acceleration_settings(const wan_acceleration_settings* settings) {
  if (settings == nullptr) return 0;
  try {
    StoredSettings stored;
    stored.enabled = settings->enabled;
    // A null path leaves the optional unset, which is not the same as an empty path.
    if (settings->database_path != nullptr) stored.database_path = settings->database_path;
    stored.protocols = settings->protocols;
    stored.max_disk_cache_size_mb = settings->max_disk_cache_size_mb;
    // The change is made to the document that UpdateStore hands in. stored is captured by
    // reference and lives until the call returns.
    return tarnexa::UpdateStore([&](Json& document) {
      tarnexa::EncodeSettings(stored, &document);
      return true;
    })
               ? 1
               : 0;
  } catch (...) {
    // Counts a failure that came as an exception; a plain false from UpdateStore is not counted
    // here.
    tarnexa::CountWriteFailure();
    return 0;
  }
}

// Takes only a path that cfg_get_wan_acceleration_settings allocated, since delete[] must match
// its new[]. The pointer is set to null, so a second call on the same struct does nothing and
// still gives 1.
int cfg_free_wan_acceleration_settings(wan_acceleration_settings* settings) {
  if (settings == nullptr) return 0;
  delete[] settings->database_path;
  settings->database_path = nullptr;
  return 1;
}

// A store that cannot be read or decoded gives 0 as well, so 0 does not prove that the component
// is absent.
int IsComponentInstalled(int component) {
  try {
    Json document;
    std::vector<int> components;
    if (!tarnexa::ReadStore(&document) || !tarnexa::DecodeComponents(document, &components))
      return 0;
    return std::find(components.begin(), components.end(), component) != components.end();
  } catch (...) {
    return 0;
  }
}

}  // extern "C"
