// set KEY=VALUE...: every assignment is checked before anything is written,
// so a bad one changes nothing.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "commands.h"
#include "json_output.h"
#include "report.h"
#include "settings_text.h"
#include "store.h"
#include "undo_command.h"

namespace quorvane_config {

namespace {

// What the assignments ask for; an empty optional leaves that field alone.
struct Changes {
  std::optional<std::uint32_t> enabled;
  std::optional<std::uint32_t> protocols;
  std::optional<std::uint32_t> max_disk_cache_size_mb;
  std::optional<std::optional<std::string>> database_path;  // inner: null path
  std::optional<std::vector<int>> components;

  bool touches_settings() const {
    return enabled || protocols || max_disk_cache_size_mb || database_path;
  }
};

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

  std::string store = StoreLocation();
  std::optional<Settings> before = JsonOutput() ? ReadSettings() : std::nullopt;
  KeepBackupOfStore();
  if (changes.touches_settings()) {
    std::optional<Settings> settings = ReadSettings();
    if (!settings) {
      Error("cannot read the settings store " + store + "; nothing was changed");
      return kNotLoadedOrSaved;
    }
    if (changes.enabled) settings->enabled = *changes.enabled;
    if (changes.protocols) settings->protocols = *changes.protocols;
    if (changes.max_disk_cache_size_mb)
      settings->max_disk_cache_size_mb = *changes.max_disk_cache_size_mb;
    if (changes.database_path) settings->database_path = *changes.database_path;
    if (!WriteSettings(*settings)) {
      Error("cannot write the settings store " + store + "; nothing was changed");
      return kNotLoadedOrSaved;
    }
  }
  if (changes.components && !WriteComponents(*changes.components)) {
    Error("cannot write the installed components to " + store +
          (changes.touches_settings() ? "; the other settings were stored" : ""));
    return kNotLoadedOrSaved;
  }
  if (JsonOutput()) {
    std::optional<Settings> after = ReadSettings();
    JsonReport()["changes"] = before && after ? ChangesJson(*before, *after) : nlohmann::json();
    JsonReport()["changed"] = !before || !after || !(*before == *after) || changes.components;
    JsonReport()["settings"] = after ? SettingsJson(*after) : nlohmann::json();
  }
  Note("stored " + std::to_string(assignments.size()) + " setting" +
       (assignments.size() == 1 ? "" : "s") + " in " + store);
  return kSuccess;
}

}  // namespace quorvane_config
