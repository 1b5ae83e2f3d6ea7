#include "store.h"

#include <vector>

#include "tarnexa.h"
#include "tarnexa_admin.h"
#include "text.h"

namespace quorvane_config {

std::optional<Settings> ReadSettings() {
  wan_acceleration_settings record{};
  if (!cfg_get_wan_acceleration_settings(&record)) return std::nullopt;
  Settings settings;
  settings.enabled = record.enabled;
  settings.protocols = record.protocols;
  settings.max_disk_cache_size_mb = record.max_disk_cache_size_mb;
  if (record.database_path != nullptr) settings.database_path = ToUtf8(record.database_path);
  cfg_free_wan_acceleration_settings(&record);
  return settings;
}

bool WriteSettings(const Settings& settings) {
  std::wstring path;
  if (settings.database_path) path = ToWide(*settings.database_path);
  wan_acceleration_settings record{};
  record.enabled = settings.enabled;
  record.protocols = settings.protocols;
  record.max_disk_cache_size_mb = settings.max_disk_cache_size_mb;
  // The record only borrows the text; the host copies what it keeps.
  record.database_path = settings.database_path ? &path[0] : nullptr;
  return cfg_set_wan_acceleration_settings(&record) != 0;
}

std::optional<std::vector<int>> ReadComponents() {
  std::vector<int> components(16);
  for (;;) {
    int count =
        tarnexa_get_installed_components(components.data(), static_cast<int>(components.size()));
    if (count < 0) return std::nullopt;
    if (static_cast<size_t>(count) <= components.size()) {
      components.resize(static_cast<size_t>(count));
      return components;
    }
    components.resize(static_cast<size_t>(count));  // more than there was room for
  }
}

bool WriteComponents(const std::vector<int>& components) {
  return tarnexa_set_installed_components(components.data(), static_cast<int>(components.size())) !=
         0;
}

namespace {

// Both location functions: ask for the size, then fill a buffer of that size.
template <typename Query>
std::string Location(Query query) {
  size_t needed = query(nullptr, 0);
  if (needed == 0) return std::string();
  std::vector<wchar_t> buffer(needed);
  if (query(buffer.data(), buffer.size()) == 0) return std::string();
  buffer.back() = L'\0';
  return ToUtf8(buffer.data());
}

}  // namespace

std::string StoreLocation() {
  return Location(
      [](wchar_t* buffer, size_t size) { return tarnexa_store_location(buffer, size); });
}

std::string LogLocation(const wchar_t* identity) {
  return Location([identity](wchar_t* buffer, size_t size) {
    return tarnexa_log_location(identity, buffer, size);
  });
}

}  // namespace quorvane_config
