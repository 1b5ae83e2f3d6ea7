// A wan_acceleration_settings record and the strings behind its path.
#ifndef MAVRELON_HOST_SETTINGS_RECORD_H_
#define MAVRELON_HOST_SETTINGS_RECORD_H_

#include <memory>

#include "tarnexa.h"

namespace mavrelon {

// Invariant: record().database_path is null, the string of the last get
// (still unreleased), or the record's own copy. What a get put in is given
// back with cfg_free exactly once, never while the record can still point to
// it.
class SettingsRecord {
 public:
  SettingsRecord() = default;
  SettingsRecord(const SettingsRecord&) = delete;
  SettingsRecord& operator=(const SettingsRecord&) = delete;
  ~SettingsRecord() { Release(); }

  // Releases the path strings, then fills the record from the host's store.
  // The host's result: false when it did not fill the record, which then
  // keeps its numbers and has no path.
  bool Fetch();

  // Gives back what the last get put in and drops the own copy; the path
  // becomes null, the numbers stay.
  void Release();

  // The record points to path from now on; the record owns it.
  void SetDatabasePath(std::unique_ptr<wchar_t[]> path);

  // Hands the record to cfg_set.
  void Store() const;

  wan_acceleration_settings& record() { return record_; }
  const wan_acceleration_settings& record() const { return record_; }

 private:
  wan_acceleration_settings record_{};
  wan_acceleration_settings fetched_{};  // as the last get filled it
  bool holds_fetched_ = false;
  std::unique_ptr<wchar_t[]> own_path_;
};

}  // namespace mavrelon

#endif  // MAVRELON_HOST_SETTINGS_RECORD_H_
