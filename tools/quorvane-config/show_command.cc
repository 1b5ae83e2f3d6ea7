// show: the stored settings, for people or, with --json, for scripts.
#include <nlohmann/json.hpp>

#include "commands.h"
#include "json_output.h"
#include "report.h"
#include "settings_text.h"
#include "store.h"
#include "store_defaults.h"

namespace quorvane_config {

int RunShow(bool json) {
  if (!json) return PrintStoredSettings();

  std::optional<Settings> settings = ReadSettings();
  std::optional<std::vector<int>> components = ReadComponents();
  if (!settings || !components) {
    Error(CannotReadStore(StoreLocation()));
    return kNotLoadedOrSaved;
  }
  nlohmann::json& out = JsonReport();
  out["enabled"] = settings->enabled;
  out["protocols"] = settings->protocols;
  out["protocol_names"] = ProtocolList(settings->protocols);
  out["max_disk_cache_size_mb"] = settings->max_disk_cache_size_mb;
  out["database_path"] =
      settings->database_path ? nlohmann::json(*settings->database_path) : nlohmann::json(nullptr);
  out["components"] = *components;
  out["store"] = StoreLocation();
  // The keys whose values are the host's embedded defaults.
  if (std::optional<std::set<std::string>> defaulted = DefaultedKeys())
    out["defaults"] = *defaulted;
  return kSuccess;
}

}  // namespace quorvane_config
