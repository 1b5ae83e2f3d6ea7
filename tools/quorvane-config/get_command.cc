// get KEY: one stored value, in the form that set takes back.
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
  std::optional<Settings> settings = ReadSettings();
  std::optional<std::vector<int>> components = ReadComponents();
  if (!settings || !components) {
    Error("cannot read the settings store " + StoreLocation());
    return kNotLoadedOrSaved;
  }
  std::string text;
  nlohmann::json value;
  if (key == "components") {
    for (int component : *components) text += (text.empty() ? "" : ",") + std::to_string(component);
    value = *components;
  } else {
    value = SettingsJson(*settings)[key];
    // The host fills in its default for a path that the store does not
    // hold; set stores that as nothing after the '='.
    std::optional<std::set<std::string>> defaulted = DefaultedKeys();
    if (key == "database_path" && defaulted && defaulted->count(key)) value = nullptr;
    // A null path reads back as nothing after the '=', which set stores as null.
    text = value.is_string() ? value.get<std::string>() : value.is_null() ? "" : value.dump();
  }
  if (JsonOutput()) {
    JsonReport()["value"] = value;
    return kSuccess;
  }
  std::printf("%s\n", text.c_str());
  std::fflush(stdout);
  return std::ferror(stdout) ? kNotLoadedOrSaved : kSuccess;
}

}  // namespace quorvane_config
