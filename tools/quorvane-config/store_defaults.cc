#include "store_defaults.h"

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "store.h"

namespace quorvane_config {

std::optional<std::set<std::string>> DefaultedKeys() {
  std::set<std::string> keys = {"enabled", "protocols", "max_disk_cache_size_mb", "database_path",
                                "components"};
  std::string location = StoreLocation();
  if (location.empty()) return std::nullopt;
  std::error_code code;
  std::filesystem::path path = std::filesystem::u8path(location);
  if (!std::filesystem::exists(path, code)) return code ? std::nullopt : std::optional(keys);
  std::ifstream in(path, std::ios::binary);
  nlohmann::json store = nlohmann::json::parse(in, nullptr, false);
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
