// get KEY: one stored value, in the form that set takes back byte for byte.
#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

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

namespace {

bool Known(const std::string& key) {
  for (const std::string& k : SettingKeys()) {
    if (k == key) return true;
  }
  return false;
}

bool PrintLine(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
  return !std::ferror(stdout);
}

// A value that holds a line end is no line of a listing; get KEY alone
// prints it exactly.
bool OneLine(const std::string& key, const std::string& text) {
  if (text.find_first_of("\n\r") == std::string::npos) return true;
  Error("the value of " + key + " holds a line break, so it is no line of a listing; get " + key +
        " alone prints it exactly");
  return false;
}

}  // namespace

int RunGet(const std::vector<std::string>& keys) {
  const bool several = keys.size() > 1;
  if (JsonOutput() && !several) JsonReport()["key"] = keys.front();
  for (const std::string& key : keys) {
    if (!Known(key)) {
      Error(UnknownKeyMessage(key));
      return kUsageError;
    }
  }
  std::optional<StoredState> state = ReadStoredState();
  if (!state) {
    Error(CannotReadStore(StoreLocation()));
    return kNotLoadedOrSaved;
  }
  int status = kSuccess;
  nlohmann::json values = nlohmann::json::object();
  std::vector<std::string> defaulted;
  for (const std::string& key : keys) {
    // A key that the store does not hold prints nothing, as git config does
    // for a missing key: what it would print is no value that set takes back
    // as the default. Among several keys it keeps its line, empty.
    const bool is_default = state->IsDefault(key);
    if (JsonOutput()) {
      if (several) {
        values[key] = state->Value(key);
        if (is_default) defaulted.push_back(key);
      } else {
        JsonReport()["value"] = state->Value(key);
        JsonReport()["default"] = is_default;
      }
    }
    if (is_default) {
      Error(key + " is not stored; the host's default applies: " + state->Text(key));
      if (status == kSuccess) status = kNotStored;
    }
    if (JsonOutput()) continue;
    const std::string text = is_default ? std::string() : state->Text(key);
    if (several && !OneLine(key, text)) return kNotLoadedOrSaved;
    if ((several || !is_default) && !PrintLine(text)) return kNotLoadedOrSaved;
  }
  if (JsonOutput() && several) {
    JsonReport()["values"] = values;
    JsonReport()["defaults"] = defaulted;
  }
  return status;
}

int PrintSettingsForSet() {
  std::optional<StoredState> state = ReadStoredState();
  if (!state) {
    Error(CannotReadStore(StoreLocation()));
    return kNotLoadedOrSaved;
  }
  for (const std::string& key : SettingKeys()) {
    // Left out, a key keeps the host's default when the lines go back to set.
    if (state->IsDefault(key)) {
      Summary(key + " is not stored (the host's default applies), so it is not listed");
      continue;
    }
    const std::string text = state->Text(key);
    if (!OneLine(key, text)) return kNotLoadedOrSaved;
    std::string line = key;
    line += '=';
    line += text;
    if (!PrintLine(line)) return kNotLoadedOrSaved;
  }
  return kSuccess;
}

}  // namespace quorvane_config
