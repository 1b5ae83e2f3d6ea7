// show: the stored settings, for people or, with --json, for scripts.
#include <cstdio>
#include <iostream>

#include <nlohmann/json.hpp>

#include "commands.h"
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
  nlohmann::json out = {
      {"enabled", settings->enabled},
      {"protocols", settings->protocols},
      {"protocol_names", ProtocolList(settings->protocols)},
      {"max_disk_cache_size_mb", settings->max_disk_cache_size_mb},
      {"database_path", settings->database_path ? nlohmann::json(*settings->database_path)
                                                : nlohmann::json(nullptr)},
      {"components", *components},
      {"store", StoreLocation()},
  };
  // The keys whose values are the host's embedded defaults.
  if (std::optional<std::set<std::string>> defaulted = DefaultedKeys())
    out["defaults"] = *defaulted;
  // Text that is not UTF-8 (a path in another encoding) is replaced rather
  // than ending the output half-written.
  std::cout << out.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  return std::cout.good() ? kSuccess : kNotLoadedOrSaved;
}

}  // namespace quorvane_config
