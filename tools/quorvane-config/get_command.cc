// get KEY: one stored value, in the form that set takes back byte for byte.
#include <cstdio>
#include <string>

#include "commands.h"
#include "findings.h"
#include "json_output.h"
#include "report.h"
#include "settings_text.h"
#include "store.h"
#include "store_defaults.h"

namespace quorvane_config {

const std::vector<std::string>& SettingKeys() {
  static const std::vector<std::string> keys = {"enabled", "protocols", "max_disk_cache_size_mb",
                                                "database_path", "components"};
  return keys;
}

std::string UnknownKeyMessage(const std::string& key) {
  std::string near = NearestWord(key, SettingKeys());
  std::string known;
  for (const std::string& k : SettingKeys()) known += (known.empty() ? "" : ", ") + k;
  return "unknown key '" + key + "'" + (near.empty() ? "" : "; did you mean '" + near + "'?") +
         " (known: " + known + ")";
}

int RunGet(const std::string& key) {
  if (JsonOutput()) JsonReport()["key"] = key;
  bool known = false;
  for (const std::string& k : SettingKeys()) known = known || k == key;
  if (!known) {
    Error(UnknownKeyMessage(key));
    return kUsageError;
  }
  std::optional<StoredState> state = ReadStoredState();
  if (!state) {
    Error(CannotReadStore(StoreLocation()));
    return kNotLoadedOrSaved;
  }
  // A key that the store does not hold prints nothing, as git config does
  // for a missing key: what it would print is no value that set takes back
  // as the default.
  bool is_default = state->IsDefault(key);
  if (JsonOutput()) {
    JsonReport()["value"] = state->Value(key);
    JsonReport()["default"] = is_default;
  }
  if (is_default) {
    Error(key + " is not stored; the host's default applies: " + state->Text(key));
    return kNotStored;
  }
  if (JsonOutput()) return kSuccess;
  std::printf("%s\n", state->Text(key).c_str());
  std::fflush(stdout);
  return std::ferror(stdout) ? kNotLoadedOrSaved : kSuccess;
}

}  // namespace quorvane_config
