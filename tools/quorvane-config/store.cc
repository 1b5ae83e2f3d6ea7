/*
 * Turns the host library's C calls into owned C++ values: records become Settings, wide text
 * becomes UTF-8 and integer results become an Outcome. The reads and WriteChanges each go straight
 * to the library, while the transaction methods share the one handle that Begin obtains and the
 * destructor gives back. A failed call does not return its reason, which is fetched afterwards
 * from the library, so no other library call should come between the two.
 */
#include "store.h"

#include <memory>
#include <vector>

#include "port/port.h"
#include "tarnexa.h"
#include "tarnexa_admin.h"
#include "text.h"

namespace quorvane_config {

namespace port = mavrelon::port;

std::optional<Settings> ReadSettings() {
  wan_acceleration_settings record{};
  if (!cfg_get_wan_acceleration_settings(&record)) return std::nullopt;
  Settings settings;
  settings.enabled = record.enabled;
  settings.protocols = record.protocols;
  settings.max_disk_cache_size_mb = record.max_disk_cache_size_mb;
  // A null pointer leaves the optional empty, while an empty path becomes a present empty string.
  // The text is copied before the record that owns it is freed.
  if (record.database_path != nullptr)
    settings.database_path = port::Utf8FromWide(record.database_path);
  cfg_free_wan_acceleration_settings(&record);
  return settings;
}

std::optional<std::vector<int>> ReadComponents() {
  std::vector<int> components(16);
  // The count is the full number even when it exceeds the room: with 20 components the first call
  // returns 20, the vector grows from 16 to 20 and the second call fills it. Looping also covers a
  // list that grows between calls.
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

bool WriteChanges(const SettingsChanges& changes) {
  tarnexa_settings_change change{};
  // Declared out here because change.database_path points into its buffer until the library call
  // at the end.
  std::wstring path;
  // The field bit, not the value, marks a change, so enabled=0 is stored and not taken for a field
  // left alone.
  if (changes.enabled) {
    change.fields |= TARNEXA_CHANGE_ENABLED;
    change.enabled = *changes.enabled;
  }
  if (changes.protocols) {
    change.fields |= TARNEXA_CHANGE_PROTOCOLS;
    change.protocols = *changes.protocols;
  }
  if (changes.max_disk_cache_size_mb) {
    change.fields |= TARNEXA_CHANGE_MAX_DISK_CACHE_SIZE_MB;
    change.max_disk_cache_size_mb = *changes.max_disk_cache_size_mb;
  }
  if (changes.database_path) {
    change.fields |= TARNEXA_CHANGE_DATABASE_PATH;
    // With the inner optional empty, the bit is set and the pointer stays null, which is how
    // --default drops a stored path; an empty path passes a pointer to an empty string.
    if (*changes.database_path) {
      path = port::WideFromUtf8((*changes.database_path)->c_str());
      change.database_path = path.c_str();
    }
  }
  if (changes.components) {
    change.fields |= TARNEXA_CHANGE_COMPONENTS;
    change.components = changes.components->data();
    change.component_count = static_cast<int>(changes.components->size());
  }
  return tarnexa_change_settings(&change) != 0;
}

namespace {

std::string LastStoreError() {
  size_t needed = tarnexa_last_store_error(nullptr, 0);
  if (needed == 0) return "unknown error";
  std::vector<wchar_t> buffer(needed);
  if (tarnexa_last_store_error(buffer.data(), buffer.size()) == 0) return "unknown error";
  // Keeps the conversion inside the buffer; needed is not 0 here, so there is a last element.
  buffer.back() = L'\0';
  std::string text = port::Utf8FromWide(buffer.data());
  return text.empty() ? "unknown error" : text;
}

// Any result but 1 or 2 is a failure, and *error is written only then.
StoreTransaction::Outcome OutcomeOf(int result, std::string* error) {
  if (result == 1) return StoreTransaction::kDone;
  if (result == 2) return StoreTransaction::kNothingToDo;
  *error = LastStoreError();
  return StoreTransaction::kFailed;
}

}  // namespace

std::unique_ptr<StoreTransaction> StoreTransaction::Begin(std::string* error) {
  tarnexa_store_transaction* held = tarnexa_begin_store_transaction();
  if (held == nullptr) {
    *error = LastStoreError();
    return nullptr;
  }
  // The constructor is private, so std::make_unique cannot reach it.
  return std::unique_ptr<StoreTransaction>(new StoreTransaction(held));
}

StoreTransaction::~StoreTransaction() { tarnexa_end_store_transaction(held_); }

StoreTransaction::Outcome StoreTransaction::CopyTo(const std::string& path, std::string* error) {
  return OutcomeOf(tarnexa_copy_store_to(held_, port::ExactWidePathOrEmpty(path).c_str()), error);
}

StoreTransaction::Outcome StoreTransaction::ReplaceFrom(const std::string& path,
                                                        std::string* error) {
  return OutcomeOf(tarnexa_replace_store_from(held_, port::ExactWidePathOrEmpty(path).c_str()),
                   error);
}

StoreTransaction::Outcome StoreTransaction::CommitFrom(const std::string& path,
                                                       std::string* error) {
  return OutcomeOf(tarnexa_commit_store_from(held_, port::ExactWidePathOrEmpty(path).c_str()),
                   error);
}

StoreTransaction::Outcome StoreTransaction::Undo(bool dry_run, const std::string& destination,
                                                 std::string* error) {
  return OutcomeOf(
      tarnexa_undo_store(held_, dry_run ? 1 : 0, port::ExactWidePathOrEmpty(destination).c_str()),
      error);
}

unsigned long StoreWriteFailures() { return tarnexa_store_write_failures(); }

unsigned long LogWriteFailures() { return tarnexa_log_write_failures(); }

std::string CannotReadStore(const std::string& store) {
  // Compared below with the exact fallback text of LastStoreError, so the two must change
  // together; without a reason the message ends after the store's name.
  std::string why = LastStoreError();
  return "cannot read the settings store " + store +
         (why == "unknown error" ? std::string() : ": " + EscapeControls(why));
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
  std::string narrow;
  // A path that cannot be converted exactly gives an empty string, as a failed query does;
  // DefaultedKeys stops on that instead of opening another file.
  return port::ExactNarrowPath(buffer.data(), &narrow) ? narrow : std::string();
}

}  // namespace

std::string StoreLocation() {
  return Location(
      [](wchar_t* buffer, size_t size) { return tarnexa_store_location(buffer, size); });
}

std::string BackupLocation() {
  return Location(
      [](wchar_t* buffer, size_t size) { return tarnexa_backup_location(buffer, size); });
}

std::string LogLocation(const wchar_t* identity) {
  return Location([identity](wchar_t* buffer, size_t size) {
    return tarnexa_log_location(identity, buffer, size);
  });
}

}  // namespace quorvane_config
