// undo: the store as it was before the tool's last change of it. Each commit
// of set and import that changes the store's bytes keeps, in one backup
// beside the store, the store it replaced; undo puts that back under the
// store's lock and keeps in its place the store it replaces, so a second
// undo takes the first back. The host library does both writes, in an order
// that a kill between them cannot make wrong (tarnexa_admin.h).
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "commands.h"
#include "environment.h"
#include "file_bytes.h"
#include "json_output.h"
#include "report.h"
#include "scratch.h"
#include "settings_text.h"
#include "store.h"
#include "text.h"

namespace quorvane_config {

namespace {

// The settings that the store put back gives (no copy: no store file), read
// by the host library from the copy.
std::optional<Settings> SettingsOf(const std::string& copy, bool exists) {
  ScopedVariable store("TARNEXA_STORE", exists ? copy : copy + ".none");
  if (!store.ok()) return std::nullopt;
  return ReadSettings();
}

}  // namespace

int RunUndo(bool dry_run) {
  const std::string store = StoreLocation();
  if (store.empty()) {
    Error("the host library cannot tell where the settings store is");
    return kNotLoadedOrSaved;
  }
  if (JsonOutput()) JsonReport()["dry_run"] = dry_run;
  std::string error;
  std::unique_ptr<ScratchFolder> folder = ScratchFolder::Create(&error);
  if (!folder) {
    Error("cannot make a scratch folder: " + error + "; nothing was changed");
    return kNotLoadedOrSaved;
  }
  const std::string copy = (folder->path() / "store.json").u8string();

  // The lock that every writer of the store takes, on its resolved path.
  std::unique_ptr<StoreTransaction> transaction = StoreTransaction::Begin(&error);
  if (!transaction) {
    Error("cannot lock the settings store " + EscapeControls(store) + ": " + error);
    return kNotLoadedOrSaved;
  }
  std::string now_bytes;
  const bool had_store = ReadFileBytes(store, &now_bytes);
  const std::optional<Settings> before = ReadSettings();
  const StoreTransaction::Outcome outcome = transaction->Undo(dry_run, copy, &error);
  if (outcome == StoreTransaction::kFailed) {
    Error(EscapeControls(error));
    return kNotLoadedOrSaved;
  }
  transaction.reset();
  const bool restores_file = outcome == StoreTransaction::kDone;
  std::string restored_bytes;
  if (restores_file) ReadFileBytes(copy, &restored_bytes);
  const std::optional<Settings> after = SettingsOf(copy, restores_file);
  if (before && after) {
    if (JsonOutput()) {
      JsonReport()["changes"] = ChangesJson(*before, *after);
      JsonReport()["settings"] = SettingsJson(*after);
    } else {
      for (const SettingsField& field : kSettingsFields) {
        const std::string old_text = field.text(*before);
        const std::string new_text = field.text(*after);
        if (old_text != new_text)
          std::printf("%s: %s \u2192 %s\n", field.key, old_text.c_str(), new_text.c_str());
      }
    }
  }
  const std::string shown = EscapeControls(store);
  if (dry_run) {
    if (JsonOutput()) JsonReport()["changed"] = false;
    Summary("undo would put back " + shown + " as it was before the last change; nothing " +
            "was changed");
    return kSuccess;
  }
  if (JsonOutput())
    JsonReport()["changed"] = had_store != restores_file || now_bytes != restored_bytes;
  Summary("put back the settings store " + shown + " as it was before the last change");
  return kSuccess;
}

}  // namespace quorvane_config
