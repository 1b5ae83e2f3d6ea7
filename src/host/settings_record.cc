/*
 * Pairs a successful get from the host's store with one free, even when the path in use is swapped
 * for an own copy.
 */
#include "host/settings_record.h"

#include <utility>

namespace mavrelon {

bool SettingsRecord::Fetch() {
  Release();
  wan_acceleration_settings filled = record_;
  const bool ok = cfg_get_wan_acceleration_settings(&filled) != 0;
  if (ok) {
    record_ = filled;
    // This copy keeps the get's own pointer, which the free needs after SetDatabasePath has
    // changed record_.
    fetched_ = filled;
    holds_fetched_ = true;
  }
  return ok;
}

void SettingsRecord::Release() {
  record_.database_path = nullptr;
  if (holds_fetched_) {
    holds_fetched_ = false;
    cfg_free_wan_acceleration_settings(&fetched_);
    fetched_ = {};
  }
  own_path_.reset();
}

void SettingsRecord::SetDatabasePath(std::unique_ptr<wchar_t[]> path) {
  own_path_ = std::move(path);
  record_.database_path = own_path_.get();
}

void SettingsRecord::Store() const { cfg_set_wan_acceleration_settings(&record_); }

}  // namespace mavrelon
