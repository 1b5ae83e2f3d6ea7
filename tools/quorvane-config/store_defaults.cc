#include "store_defaults.h"

#include <cerrno>

#include <nlohmann/json.hpp>

#include "file_bytes.h"
#include "json_output.h"
#include "store.h"

namespace quorvane_config {

std::optional<std::set<std::string>> DefaultedKeys() {
  std::set<std::string> keys = {"enabled", "protocols", "max_disk_cache_size_mb", "database_path",
                                "components"};
  std::string location = StoreLocation();
  if (location.empty()) return std::nullopt;
  // One open of the store decides both whether there is one and what it holds.
  std::string bytes;
  errno = 0;
  if (!ReadFileBytes(location, &bytes)) return errno == ENOENT ? std::optional(keys) : std::nullopt;
  nlohmann::json store = nlohmann::json::parse(bytes, nullptr, false);
  if (store.is_discarded() || !store.is_object()) return std::nullopt;
  if (store.contains("installed_components")) keys.erase("components");
  auto found = store.find("wan_acceleration");
  if (found == store.end() || !found->is_object()) return keys;
  for (const char* key : {"enabled", "protocols", "max_disk_cache_size_mb", "database_path"}) {
    auto value = found->find(key);
    if (value != found->end() && !value->is_null()) keys.erase(key);
  }
  return keys;
}

}  // namespace quorvane_config

namespace quorvane_config {

nlohmann::json StoredState::Value(const std::string& key) const {
  if (key == "components") return components;
  return SettingsJson(settings)[key];
}

std::string StoredState::Text(const std::string& key) const {
  nlohmann::json value = Value(key);
  // dump would put quotes around a string and escape it, so the raw text is returned.
  if (value.is_string()) return value.get<std::string>();
  if (value.is_array()) {
    std::string text;
    // Components 1 and 2 give "1,2" and an empty list gives "", both of which ParseComponents
    // reads back.
    for (const nlohmann::json& number : value) text += (text.empty() ? "" : ",") + number.dump();
    return text;
  }
  return value.dump();
}

std::optional<StoredState> ReadStoredState() {
  // In this order, each only when the one before could read the store: the
  // host library's reason for a store it cannot read is the one kept.
  std::optional<Settings> settings = ReadSettings();
  if (!settings) return std::nullopt;
  std::optional<std::vector<int>> components = ReadComponents();
  if (!components) return std::nullopt;
  std::optional<std::set<std::string>> defaulted = DefaultedKeys();
  if (!defaulted) return std::nullopt;
  return StoredState{*settings, *components, *defaulted};
}

}  // namespace quorvane_config
