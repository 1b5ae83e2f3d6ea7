// set KEY=VALUE...: every assignment is checked before anything is written,
// so a bad one changes nothing.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "commands.h"
#include "environment.h"
#include "json_output.h"
#include "report.h"
#include "scratch.h"
#include "settings_text.h"
#include "store.h"

namespace quorvane_config {

namespace {

using Changes = SettingsChanges;

// Fills changes from one KEY=VALUE, or says what is wrong with it.
std::optional<std::string> Take(const std::string& assignment, Changes* changes,
                                std::set<std::string>* seen) {
  std::string::size_type equals = assignment.find('=');
  if (equals == std::string::npos) return "expected KEY=VALUE, got '" + assignment + "'";
  std::string key = assignment.substr(0, equals);
  std::string value = assignment.substr(equals + 1);
  if (!seen->insert(key).second) return key + " is given more than once";
  auto bad = [&](const char* expected) {
    return "bad value for " + key + ": '" + value + "' (expected " + expected + ")";
  };

  if (key == "enabled") {
    if (!(changes->enabled = ParseEnabled(value)))
      return bad("1, 0, true, false, on, off, yes or no");
  } else if (key == "protocols") {
    if (!(changes->protocols = ParseProtocols(value)))
      return bad(
          "a number 0..15, none, all, or names from http, cifs, mapi, ftp "
          "separated by commas");
  } else if (key == "max_disk_cache_size_mb") {
    std::optional<std::uint64_t> size = ParseUnsigned(value, UINT32_MAX);
    if (!size) return bad("a whole number 0..4294967295");
    changes->max_disk_cache_size_mb = static_cast<std::uint32_t>(*size);
  } else if (key == "database_path") {
    // Nothing after the '=' stores no path; the host then gives its default.
    changes->database_path =
        value.empty() ? std::optional<std::string>() : std::optional<std::string>(value);
  } else if (key == "components") {
    if (!(changes->components = ParseComponents(value)))
      return bad("component numbers 0..2147483647 separated by commas, or nothing");
  } else {
    return UnknownKeyMessage(key);
  }
  return std::nullopt;
}

}  // namespace

int RunSet(const std::vector<std::string>& assignments) {
  Changes changes;
  std::set<std::string> seen;
  for (const std::string& assignment : assignments) {
    if (std::optional<std::string> problem = Take(assignment, &changes, &seen)) {
      Error(*problem + "; nothing was changed");
      return kUsageError;
    }
  }

  // One write under the store's lock: a parallel set of another key is
  // neither lost nor half-applied. The change is made on a scratch copy taken
  // under that lock, so that the backup for undo is the store it replaces.
  std::string store = StoreLocation();
  const std::string unchanged = "; nothing was changed";
  std::optional<Settings> before = ReadSettings();
  std::unique_ptr<ScratchCopy> copy = CopyStoreUnderLock(unchanged);
  if (!copy) return kNotLoadedOrSaved;
  const std::string& scratch_store = copy->path;
  std::unique_ptr<StoreTransaction>& transaction = copy->transaction;
  std::string error;
  bool written = false;
  {
    ScopedVariable store_variable("TARNEXA_STORE", scratch_store);
    written = store_variable.ok() && WriteChanges(changes);
  }
  if (!written) {
    Error(std::string(before ? "cannot write" : "cannot read") + " the settings store " + store +
          unchanged);
    return kNotLoadedOrSaved;
  }
  // The backup for undo is kept by the commit, and only when it changes the
  // store's bytes.
  if (transaction->CommitFrom(scratch_store, &error) == StoreTransaction::kFailed) {
    Error("cannot write the settings store: " + error + unchanged);
    return kNotLoadedOrSaved;
  }
  transaction.reset();
  if (JsonOutput()) {
    std::optional<Settings> after = ReadSettings();
    JsonReport()["changes"] = before && after ? ChangesJson(*before, *after) : nlohmann::json();
    JsonReport()["changed"] =
        !before || !after || !(*before == *after) || changes.components.has_value();
    JsonReport()["settings"] = after ? SettingsJson(*after) : nlohmann::json();
  }
  Note("stored " + std::to_string(assignments.size()) + " setting" +
       (assignments.size() == 1 ? "" : "s") + " in " + store);
  return kSuccess;
}

}  // namespace quorvane_config
