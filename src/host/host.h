// What the module needs from the host's utility library, and its only way
// there: the settings store, the log session and the component query.
// Nothing else in the module sees tarnexa.h. Everything runs on the thread of
// the entry point that the host called.
#ifndef MAVRELON_HOST_HOST_H_
#define MAVRELON_HOST_HOST_H_

#include <cstdint>
#include <memory>

namespace mavrelon::host {

// The four fields of the host's wan_acceleration_settings, in its order.
struct SettingsValues {
  std::uint32_t enabled;         // 1 on, 0 off
  const wchar_t* database_path;  // may be null
  std::uint32_t protocols;       // 1 HTTP, 2 CIFS, 4 MAPI, 8 FTP
  std::uint32_t max_disk_cache_size_mb;
};

// A record of the settings and the strings behind its path.
//
// Invariant: record().database_path is null, the string of the last get
// (still unreleased), or the record's own copy. What a get put in is given
// back with cfg_free exactly once, never while the record can still point to
// it. Only SetDatabasePath changes the path, so that the invariant holds.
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

  // Release, and every number 0.
  void Clear();

  void set_enabled(std::uint32_t enabled) { values_.enabled = enabled; }
  void set_protocols(std::uint32_t protocols) { values_.protocols = protocols; }
  void set_max_disk_cache_size_mb(std::uint32_t size) { values_.max_disk_cache_size_mb = size; }
  // The record points to path from now on; the record owns it.
  void SetDatabasePath(std::unique_ptr<wchar_t[]> path);

  // Hands the record to cfg_set.
  void Store() const;

  const SettingsValues& record() const { return values_; }

 private:
  SettingsValues values_{};
  SettingsValues fetched_{};  // as the last get filled it
  bool holds_fetched_ = false;
  std::unique_ptr<wchar_t[]> own_path_;
};

// Stores a record whose four fields are all zero, the path null.
void StoreClearedSettings();

// A log session; 0 is none.
using LogHandle = std::intptr_t;

// A new session of the log for identity; 0 when the host could not open one.
LogHandle OpenLogSession(const wchar_t* identity);
// session must not be 0.
void CloseLogSession(LogHandle session);

// One line, formatted by the host: "%s" takes a wide string. The handle 0 is
// passed on as it is.
void LogLine(LogHandle session, const wchar_t* format, const wchar_t* value);
void LogLine(LogHandle session, const wchar_t* format, const wchar_t* first, const wchar_t* second);

bool IsComponentInstalled(int component);

}  // namespace mavrelon::host

#endif  // MAVRELON_HOST_HOST_H_
