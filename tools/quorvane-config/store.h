// The host's settings store, as the tool sees it: read and written through
// the host library, wherever TARNEXA_STORE points at the time of the call.
#ifndef QUORVANE_CONFIG_STORE_H_
#define QUORVANE_CONFIG_STORE_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct tarnexa_store_transaction;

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

// Empty optional when the store cannot be read.
std::optional<std::vector<int>> ReadComponents();

// What set changes; an empty optional leaves that field as the store holds
// it (a default stays a default).
struct SettingsChanges {
  std::optional<std::uint32_t> enabled;
  std::optional<std::uint32_t> protocols;
  std::optional<std::uint32_t> max_disk_cache_size_mb;
  std::optional<std::optional<std::string>> database_path;  // inner: null path
  std::optional<std::vector<int>> components;
};

// All of changes in one locked read-modify-write of the store.
bool WriteChanges(const SettingsChanges& changes);

// The store held under its lock from Begin to the object's end, for an
// import that runs against a scratch copy and commits the result in one
// step (tarnexa_admin.h).
class StoreTransaction {
 public:
  enum Outcome { kFailed, kDone, kNothingToDo };

  // Null when the lock cannot be taken; *error then says why.
  static std::unique_ptr<StoreTransaction> Begin(std::string* error);
  StoreTransaction(const StoreTransaction&) = delete;
  StoreTransaction& operator=(const StoreTransaction&) = delete;
  ~StoreTransaction();

  // kNothingToDo: the store has no file, so neither has the copy.
  Outcome CopyTo(const std::string& path, std::string* error);
  // kNothingToDo: the file at path holds what the store holds.
  Outcome ReplaceFrom(const std::string& path, std::string* error);
  // The same, keeping the store it replaces for undo; kNothingToDo touches
  // neither the store nor the backup.
  Outcome CommitFrom(const std::string& path, std::string* error);
  // Puts back the store that the last commit replaced (tarnexa_undo_store);
  // with dry_run only tells. kDone: a copy of the store put back is at
  // destination; kNothingToDo: what is put back is no store file.
  Outcome Undo(bool dry_run, const std::string& destination, std::string* error);

 private:
  explicit StoreTransaction(::tarnexa_store_transaction* held) : held_(held) {}
  ::tarnexa_store_transaction* held_;
};

// How many writes of the store the host library has seen fail in this
// process; a rise across an import means the import was not stored whole.
unsigned long StoreWriteFailures();
// The same for the lines of the host's log.
unsigned long LogWriteFailures();

// "cannot read the settings store STORE: why", with why as the host library
// gives it for its last failed read (for a store that does not parse, the
// parser's line and column).
std::string CannotReadStore(const std::string& store);

// Where the host library keeps the store, and the log of an identity, right
// now. Empty when it cannot tell.
std::string StoreLocation();
std::string LogLocation(const wchar_t* identity);
std::string BackupLocation();

}  // namespace quorvane_config

#endif  // QUORVANE_CONFIG_STORE_H_
