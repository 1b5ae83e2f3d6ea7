// The functions for tools (tarnexa_admin.h). Nothing that throws may leave
// them: each one reports failure instead.
#include <climits>
#include <cwchar>
#include <optional>
#include <vector>

#include "tarnexa/locations.h"
#include "tarnexa/platform.h"
#include "tarnexa/store.h"
#include "tarnexa/store_backup.h"
#include "tarnexa_admin.h"

// Sole owner of the transaction behind the pointer that C callers hold: deleting the handle
// destroys the transaction with it.
struct tarnexa_store_transaction {
  std::unique_ptr<tarnexa::StoreTransaction> held;
};

namespace {

// Notes why a transaction call failed; gives its result back.
int Failed(std::wstring why) {
  tarnexa::NoteStoreProblem(std::move(why));
  return 0;
}

// The count with the terminator; the copy only when it all fits.
std::size_t CopyOut(const std::wstring& text, wchar_t* buffer, std::size_t size) {
  // A text of 4 characters needs 5 units: a size of 5 copies it, while a size of 4 leaves the
  // buffer untouched and still returns 5. The result is at least 1, which leaves 0 free to mean
  // failure in the callers.
  const std::size_t needed = text.size() + 1;
  if (buffer != nullptr && size >= needed) std::wmemcpy(buffer, text.c_str(), needed);
  return needed;
}

}  // namespace

extern "C" {

size_t tarnexa_store_location(wchar_t* buffer, size_t size) {
  try {
    std::wstring path;
    // The environment is read again at each call, so a size asked for with a null buffer may be
    // too small by the second call. The caller has to compare the second result with its buffer
    // size too.
    return tarnexa::StorePath(&path) ? CopyOut(path, buffer, size) : 0;
  } catch (...) {
    return 0;
  }
}

size_t tarnexa_log_location(const wchar_t* identity, wchar_t* buffer, size_t size) {
  try {
    std::wstring path;
    // An identity that IsValidIdentity refuses also ends as 0.
    return tarnexa::LogPath(identity, &path) ? CopyOut(path, buffer, size) : 0;
  } catch (...) {
    return 0;
  }
}

int tarnexa_get_installed_components(int* components, int capacity) {
  try {
    tarnexa::Json document;
    std::vector<int> list;
    // The count goes back as an int, so a list too long for one is refused. Failure is -1 because
    // 0 is a valid answer, the empty list.
    if (!tarnexa::ReadStore(&document) || !tarnexa::DecodeComponents(document, &list) ||
        list.size() > static_cast<std::size_t>(INT_MAX))
      return -1;
    // Fills at most capacity entries but returns the full count: with 5 components and a capacity
    // of 3, three are written and 5 is returned. A capacity of zero or less writes nothing.
    if (components != nullptr)
      for (std::size_t i = 0; i < list.size() && static_cast<int>(i) < capacity; ++i)
        components[i] = list[i];
    return static_cast<int>(list.size());
  } catch (...) {
    return -1;
  }
}

int tarnexa_set_installed_components(const int* components, int count) {
  // A null pointer is accepted with a count of 0, which stores an empty list.
  if (count < 0 || (count > 0 && components == nullptr)) return 0;
  try {
    std::vector<int> list;
    if (count > 0) list.assign(components, components + count);
    return tarnexa::UpdateStore([&](tarnexa::Json& document) {
      tarnexa::EncodeComponents(list, &document);
      return true;
    })
               ? 1
               : 0;
  } catch (...) {
    tarnexa::CountWriteFailure();
    return 0;
  }
}

int tarnexa_change_settings(const tarnexa_settings_change* change) {
  // The component count and pointer are checked only when their bit is set, so a caller may leave
  // them unset otherwise.
  if (change == nullptr || (change->fields & TARNEXA_CHANGE_COMPONENTS &&
                            (change->component_count < 0 ||
                             (change->component_count > 0 && change->components == nullptr))))
    return 0;
  try {
    // Each member of edit gets a value only when its bit is set, which keeps "leave alone" apart
    // from "set to zero or empty".
    tarnexa::SettingsChange edit;
    if (change->fields & TARNEXA_CHANGE_ENABLED) edit.enabled = change->enabled;
    if (change->fields & TARNEXA_CHANGE_DATABASE_PATH) {
      // Emplaced before the null test: a set bit with a null path asks for an empty path, not for
      // no change.
      edit.database_path.emplace();
      if (change->database_path != nullptr) *edit.database_path = change->database_path;
    }
    if (change->fields & TARNEXA_CHANGE_PROTOCOLS) edit.protocols = change->protocols;
    if (change->fields & TARNEXA_CHANGE_MAX_DISK_CACHE_SIZE_MB)
      edit.max_disk_cache_size_mb = change->max_disk_cache_size_mb;
    if (change->fields & TARNEXA_CHANGE_COMPONENTS) {
      // Likewise, a set bit with a count of 0 gives a present but empty list.
      edit.components.emplace();
      if (change->component_count > 0)
        edit.components->assign(change->components, change->components + change->component_count);
    }
    return tarnexa::UpdateStore([&](tarnexa::Json& document) {
      tarnexa::ApplyChange(edit, &document);
      return true;
    })
               ? 1
               : 0;
  } catch (...) {
    tarnexa::CountWriteFailure();
    return 0;
  }
}

tarnexa_store_transaction* tarnexa_begin_store_transaction(void) {
  try {
    std::wstring error;
    auto held = tarnexa::StoreTransaction::Begin(&error);
    if (!held) {
      Failed(error);
      return nullptr;
    }
    // If this allocation throws, held still owns the transaction and destroys it on the way to the
    // handler.
    return new tarnexa_store_transaction{std::move(held)};
  } catch (...) {
    Failed(L"out of memory");
    return nullptr;
  }
}

int tarnexa_copy_store_to(tarnexa_store_transaction* transaction, const wchar_t* destination) {
  if (transaction == nullptr || destination == nullptr) return Failed(L"no transaction");
  try {
    std::string content;
    switch (transaction->held->Read(&content)) {
      // With no store there is nothing to copy: the result is 2 and the destination is not
      // touched.
      case tarnexa::platform::ReadResult::kMissing: return 2;
      case tarnexa::platform::ReadResult::kFailed:
        return Failed(L"cannot read " + transaction->held->path() + L" (" +
                      tarnexa::platform::LastFileErrorText() + L")");
      case tarnexa::platform::ReadResult::kRead: break;
    }
    if (!tarnexa::platform::ReplaceWholeFile(destination, content))
      return Failed(std::wstring(L"cannot write ") + destination + L" (" +
                    tarnexa::platform::LastFileErrorText() + L")");
    return 1;
  } catch (...) {
    return Failed(L"out of memory");
  }
}

// Gives 1 when the store was replaced, 2 when there was nothing to change and 0 on failure.
int tarnexa_replace_store_from(tarnexa_store_transaction* transaction, const wchar_t* source) {
  if (transaction == nullptr || source == nullptr) return Failed(L"no transaction");
  try {
    using tarnexa::platform::ReadResult;
    std::string current, content;
    const ReadResult store = transaction->held->Read(&current);
    const ReadResult result = tarnexa::platform::ReadWholeFile(source, &content);
    if (store == ReadResult::kFailed)
      return Failed(L"cannot read " + transaction->held->path() + L" (" +
                    tarnexa::platform::LastFileErrorText() + L")");
    // Must come before the next test, which treats a missing source as a failure. Only when the
    // store is missing as well do the two already agree.
    if (result == ReadResult::kMissing && store == ReadResult::kMissing) return 2;
    if (result != ReadResult::kRead)
      return Failed(std::wstring(L"cannot read the new settings in ") + source);
    // The comparison is byte for byte, and equal content skips the write. Without the kRead test,
    // an empty source could pass for equal to a store that does not exist.
    if (store == ReadResult::kRead && content == current) return 2;
    std::wstring error;
    return transaction->held->Replace(content, &error) ? 1 : Failed(error);
  } catch (...) {
    return Failed(L"out of memory");
  }
}

int tarnexa_commit_store_from(tarnexa_store_transaction* transaction, const wchar_t* source) {
  if (transaction == nullptr || source == nullptr) return Failed(L"no transaction");
  try {
    using tarnexa::platform::ReadResult;
    std::string content;
    const ReadResult result = tarnexa::platform::ReadWholeFile(source, &content);
    // Only an unreadable source fails here. A missing one goes on as nullopt, distinct from an
    // empty file, whereas tarnexa_replace_store_from refuses it when a store exists.
    if (result == ReadResult::kFailed)
      return Failed(std::wstring(L"cannot read the new settings in ") + source);
    std::wstring error;
    switch (transaction->held->ReplaceKeepingBackup(
        result == ReadResult::kRead ? std::optional<std::string>(content) : std::nullopt, &error)) {
      case tarnexa::StoreTransaction::Outcome::kDone: return 1;
      case tarnexa::StoreTransaction::Outcome::kNothingToDo: return 2;
      case tarnexa::StoreTransaction::Outcome::kFailed: break;
    }
    return Failed(error);
  } catch (...) {
    return Failed(L"out of memory");
  }
}

int tarnexa_undo_store(tarnexa_store_transaction* transaction, int dry_run,
                       const wchar_t* destination) {
  if (transaction == nullptr || destination == nullptr) return Failed(L"no transaction");
  try {
    std::optional<std::string> restored;
    std::wstring error;
    // Only kFailed is singled out; whether there is anything to write is decided by restored
    // below. dry_run goes to Undo alone, so the destination is written in a dry run too when Undo
    // gives content.
    if (transaction->held->Undo(dry_run != 0, &restored, &error) ==
        tarnexa::StoreTransaction::Outcome::kFailed)
      return Failed(error);
    if (!restored) return 2;
    // The store is put back already: a copy that cannot be made says so.
    if (!tarnexa::platform::ReplaceWholeFile(destination, *restored))
      return Failed(std::wstring(L"cannot write ") + destination + L" (" +
                    tarnexa::platform::LastFileErrorText() + L")");
    return 1;
  } catch (...) {
    return Failed(L"out of memory");
  }
}

size_t tarnexa_backup_location(wchar_t* buffer, size_t size) {
  try {
    std::wstring path;
    // The backup path is derived from the store's, so it follows TARNEXA_STORE and is unavailable
    // whenever the store's path is.
    return tarnexa::StorePath(&path) ? CopyOut(tarnexa::BackupPathFor(path), buffer, size) : 0;
  } catch (...) {
    return 0;
  }
}

// Null is accepted, so the result of a failed begin may be passed. Any other handle must be ended
// once and not used afterwards.
void tarnexa_end_store_transaction(tarnexa_store_transaction* transaction) { delete transaction; }

size_t tarnexa_last_store_error(wchar_t* buffer, size_t size) {
  try {
    // An empty text gives 1, for its terminator; 0 means that the text could not be fetched.
    return CopyOut(tarnexa::LastStoreProblem(), buffer, size);
  } catch (...) {
    return 0;
  }
}

unsigned long tarnexa_store_write_failures(void) { return tarnexa::StoreWriteFailures(); }

unsigned long tarnexa_log_write_failures(void) { return tarnexa::LogWriteFailures(); }

}  // extern "C"
