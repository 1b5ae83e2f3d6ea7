// The host's settings store, as the tool sees it: read and written through
// the host library, wherever TARNEXA_STORE points at the time of the call.
#ifndef QUORVANE_CONFIG_STORE_H_
#define QUORVANE_CONFIG_STORE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvane_config {

// A copy of the host's record that owns its text. database_path is empty
// optional where the record holds a null pointer.
struct Settings {
  std::uint32_t enabled = 0;
  std::uint32_t protocols = 0;
  std::uint32_t max_disk_cache_size_mb = 0;
  std::optional<std::string> database_path;  // UTF-8

  bool operator==(const Settings& other) const {
    return enabled == other.enabled && protocols == other.protocols &&
           max_disk_cache_size_mb == other.max_disk_cache_size_mb &&
           database_path == other.database_path;
  }
};

// Empty optional when the host cannot give the settings (an unreadable store).
std::optional<Settings> ReadSettings();
bool WriteSettings(const Settings& settings);

// Empty optional when the store cannot be read.
std::optional<std::vector<int>> ReadComponents();
bool WriteComponents(const std::vector<int>& components);

// Where the host library keeps the store, and the log of an identity, right
// now. Empty when it cannot tell.
std::string StoreLocation();
std::string LogLocation(const wchar_t* identity);

}  // namespace quorvane_config

#endif  // QUORVANE_CONFIG_STORE_H_
