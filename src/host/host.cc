/*
 * Copies settings between the module's record and the host's store, and passes log and component
 * calls on to the host. A fetch releases the old strings before it asks for new ones. The setters
 * then change values in memory alone, and those changes reach the store through Store.
 */
#include "host/host.h"

#include <type_traits>
#include <utility>

#include "tarnexa.h"

namespace mavrelon::host {
namespace {

static_assert(std::is_same_v<LogHandle, log_handle>, "handles pass through unchanged");

// The host's record takes a non-const path; the host only reads the string.
wan_acceleration_settings ToHost(const SettingsValues& values) {
  return {values.enabled, const_cast<wchar_t*>(values.database_path), values.protocols,
          values.max_disk_cache_size_mb};
}

SettingsValues FromHost(const wan_acceleration_settings& settings) {
  return {settings.enabled, settings.database_path, settings.protocols,
          settings.max_disk_cache_size_mb};
}

}  // namespace

bool SettingsRecord::Fetch() {
  Release();
  // The host fills a copy, so a get that returns 0 leaves the numbers in values_ as they were,
  // whatever it wrote.
  wan_acceleration_settings filled = ToHost(values_);
  const bool ok = cfg_get_wan_acceleration_settings(&filled) != 0;
  if (ok) {
    values_ = FromHost(filled);
    // Kept apart because SetDatabasePath can point values_ elsewhere while the host's string still
    // has to go back.
    fetched_ = values_;
    holds_fetched_ = true;
  }
  return ok;
}

void SettingsRecord::Release() {
  values_.database_path = nullptr;
  if (holds_fetched_) {
    // Cleared so that a second Release, such as the destructor's after an explicit one, skips the
    // free.
    holds_fetched_ = false;
    wan_acceleration_settings fetched = ToHost(fetched_);
    cfg_free_wan_acceleration_settings(&fetched);
    fetched_ = {};
  }
  own_path_.reset();
}

void SettingsRecord::Clear() {
  Release();
  values_ = {};
}

void SettingsRecord::SetDatabasePath(std::unique_ptr<wchar_t[]> path) {
  own_path_ = std::move(path);
  values_.database_path = own_path_.get();
}

void SettingsRecord::Store() const {
  const wan_acceleration_settings settings = ToHost(values_);
  cfg_set_wan_acceleration_settings(&settings);
}

void StoreClearedSettings() {
  const wan_acceleration_settings cleared{};
  cfg_set_wan_acceleration_settings(&cleared);
}

LogHandle OpenLogSession(const wchar_t* identity) { return log_initialize(identity); }

void CloseLogSession(LogHandle session) { log_deinitialize(session); }

void LogLine(LogHandle session, const wchar_t* format, const wchar_t* value) {
  log_debug_fmt(session, format, value);
}

void LogLine(LogHandle session, const wchar_t* format, const wchar_t* first,
             const wchar_t* second) {
  log_debug_fmt(session, format, first, second);
}

// The leading :: reaches the host's function; without it the call would find this one and recurse.
bool IsComponentInstalled(int component) { return ::IsComponentInstalled(component) != 0; }

}  // namespace mavrelon::host
