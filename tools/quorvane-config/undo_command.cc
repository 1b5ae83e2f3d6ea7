#include "undo_command.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <system_error>

#include "commands.h"
#include "environment.h"
#include "file_bytes.h"
#include "input_file.h"
#include "json_output.h"
#include "platform.h"
#include "report.h"
#include "scratch.h"
#include "settings_text.h"
#include "store.h"

namespace quorvane_config {

namespace fs = std::filesystem;

namespace {

// Empty optional: there is no such file; a file that cannot be read also
// sets *failed.
std::optional<std::string> ReadIfThere(const fs::path& path, bool* failed) {
  *failed = false;
  std::error_code code;
  if (!fs::exists(fs::symlink_status(path, code))) return std::nullopt;
  std::string bytes;
  *failed = !ReadFileBytes(path.u8string(), &bytes);
  return bytes;
}

// Writes bytes into a new file beside path and moves it over path.
bool ReplaceWhole(const fs::path& path, const std::string& bytes) {
  std::random_device seed;
  fs::path temporary = path;
  temporary += ".new-" + std::to_string(std::mt19937_64(seed())());
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::error_code ignored;
      fs::remove(temporary, ignored);
      return false;
    }
  }
  std::error_code code;
  fs::rename(temporary, path, code);
  if (code) fs::remove(temporary, code);
  return !code;
}

// The settings that a store of these bytes gives (none: no store), read by
// the host library from a scratch copy.
std::optional<Settings> SettingsOf(const std::optional<std::string>& bytes) {
  std::string error;
  std::unique_ptr<ScratchFolder> folder = ScratchFolder::Create(&error);
  if (!folder) return std::nullopt;
  fs::path copy = folder->path() / "store.json";
  if (bytes && !ReplaceWhole(copy, *bytes)) return std::nullopt;
  ScopedVariable store("TARNEXA_STORE", copy.u8string());
  if (!store.ok()) return std::nullopt;
  return ReadSettings();
}

}  // namespace

std::string BackupLocation() {
  std::string store = StoreLocation();
  return store.empty() ? store : store + ".undo";
}

bool KeepBackupOfStore() {
  std::string store = StoreLocation();
  if (store.empty()) return false;
  fs::path backup = fs::u8path(store + ".undo");
  bool failed = false;
  std::optional<std::string> bytes = ReadIfThere(fs::u8path(store), &failed);
  if (!failed && ReplaceWhole(backup, bytes.value_or(std::string()))) return true;
  std::error_code ignored;
  fs::remove(backup, ignored);
  Error("cannot keep a backup of the settings store in " + backup.u8string() +
        "; undo cannot take this change back");
  return false;
}

int RunUndo(bool dry_run) {
  std::string store_text = StoreLocation();
  if (store_text.empty()) {
    Error("the host library cannot tell where the settings store is");
    return kNotLoadedOrSaved;
  }
  fs::path store = fs::u8path(store_text);
  fs::path backup = fs::u8path(BackupLocation());
  if (JsonOutput()) JsonReport()["dry_run"] = dry_run;

  std::error_code code;
  std::string error;
  // The lock that every writer of the store takes, on its resolved path.
  std::unique_ptr<StoreTransaction> transaction = StoreTransaction::Begin(&error);
  if (!transaction) {
    Error("cannot lock the settings store " + store_text + ": " + error);
    return kNotLoadedOrSaved;
  }
  bool failed = false;
  std::optional<std::string> kept = ReadIfThere(backup, &failed);
  if (!kept || failed) {
    Error(failed ? "cannot read the backup " + backup.u8string()
                 : "nothing to undo: there is no backup " + backup.u8string());
    return kNotLoadedOrSaved;
  }
  std::optional<std::string> now = ReadIfThere(store, &failed);
  if (failed) {
    Error("cannot read the settings store " + store_text);
    return kNotLoadedOrSaved;
  }
  std::optional<std::string> restored = kept->empty() ? std::nullopt : kept;

  std::optional<Settings> before = ReadSettings();
  std::optional<Settings> after = SettingsOf(restored);
  if (before && after) {
    if (JsonOutput()) {
      JsonReport()["changes"] = ChangesJson(*before, *after);
      JsonReport()["settings"] = SettingsJson(*after);
    } else {
      for (const SettingsField& field : kSettingsFields) {
        std::string old_text = field.text(*before);
        std::string new_text = field.text(*after);
        if (old_text != new_text)
          std::printf("%s: %s \u2192 %s\n", field.key, old_text.c_str(), new_text.c_str());
      }
    }
  }
  if (dry_run) {
    if (JsonOutput()) JsonReport()["changed"] = false;
    Note("undo would put back " + store_text + " as it was before the last change; nothing " +
         "was changed");
    return kSuccess;
  }

  // The store as it is now becomes the backup, so that undo takes back undo.
  bool swapped = ReplaceWhole(backup, now.value_or(std::string()));
  bool put_back = false;
  if (restored) {
    // Through the host library, which checks that the bytes are a store it
    // reads and keeps the store's permission bits.
    std::unique_ptr<ScratchFolder> folder = ScratchFolder::Create(&error);
    const fs::path copy = folder ? folder->path() / "store.json" : fs::path();
    put_back = folder && ReplaceWhole(copy, *restored) &&
               transaction->ReplaceFrom(copy.u8string(), &error) != StoreTransaction::kFailed;
  } else {
    put_back = fs::remove(store, code) || !code;
  }
  if (!put_back) {
    if (swapped) ReplaceWhole(backup, *kept);
    Error("cannot put back the settings store " + store_text + "; it is unchanged");
    return kNotLoadedOrSaved;
  }
  if (JsonOutput()) JsonReport()["changed"] = restored != now;
  Note("put back the settings store " + store_text + " as it was before the last change");
  return kSuccess;
}

}  // namespace quorvane_config
