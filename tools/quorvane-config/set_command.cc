// set [--dry-run] [--default KEY]... KEY=VALUE...: every assignment is checked
// before anything is written, so a bad one changes nothing; a set that
// changes no value writes nothing.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "commands.h"
#include "environment.h"
#include "json_output.h"
#include "port/port.h"
#include "report.h"
#include "scratch.h"
#include "settings_text.h"
#include "store.h"
#include "store_defaults.h"
#include "text.h"

namespace quorvane_config {

namespace port = mavrelon::port;

namespace {

// The largest cache size that an import of an exported file gives back: the
// module reads the number as a C int.
constexpr std::uint64_t kLargestCacheSize = 2147483647;

struct KeyChange {
  std::string key;
  nlohmann::json value;  // what the host gives afterwards; null: its default
};

// Why the host would not give text back byte for byte; nothing when it would.
// The bytes themselves are left out of the message: they are not text.
std::optional<std::string> NotStoredExactly(const std::string& text) {
  const std::string stored = port::Utf8FromWide(port::WideFromUtf8(text.c_str()).c_str());
  if (stored == text) return std::nullopt;
  std::string::size_type at = 0;
  while (at < text.size() && at < stored.size() && text[at] == stored[at]) ++at;
  char byte[8];
  std::snprintf(byte, sizeof byte, "0x%02x",
                at < text.size() ? static_cast<unsigned char>(text[at]) : 0u);
  return "byte " + std::to_string(at + 1) + " (" + byte +
         ") starts no well-formed UTF-8 character, and the store holds UTF-8 text only: it "
         "would be stored as another path";
}

struct Plan {
  SettingsChanges changes;
  std::vector<KeyChange> changed;  // the keys whose value or default status changes
  std::vector<std::string> notes;
};

// Fills plan from one KEY=VALUE, or says what is wrong with it. A value that
// is exactly what get prints for the stored value is taken back as it is,
// even one that set would not store (a hand-edited enabled of 5).
std::optional<std::string> Take(const std::string& assignment, const StoredState& now, Plan* plan,
                                std::set<std::string>* seen) {
  std::string::size_type equals = assignment.find('=');
  if (equals == std::string::npos) return "expected KEY=VALUE, got '" + assignment + "'";
  std::string key = assignment.substr(0, equals);
  std::string value = assignment.substr(equals + 1);
  bool known = false;
  for (const std::string& k : SettingKeys()) known = known || k == key;
  if (!known) return UnknownKeyMessage(key);
  if (!seen->insert(key).second) return key + " is given more than once";
  if (!now.IsDefault(key) && value == now.Text(key)) return std::nullopt;
  auto bad = [&](const char* expected) {
    return "bad value for " + key + ": '" + value + "' (expected " + expected + ")";
  };

  SettingsChanges& changes = plan->changes;
  nlohmann::json after;
  if (key == "enabled") {
    if (!(changes.enabled = ParseEnabled(value)))
      return bad("1, 0, true, false, on, off, yes or no");
    after = *changes.enabled;
  } else if (key == "protocols") {
    if (!(changes.protocols = ParseProtocols(value)))
      return bad(
          "a number 0..15, none, all, or names from http, cifs, mapi, ftp "
          "separated by commas");
    after = *changes.protocols;
    if (*changes.protocols == 0)
      plan->notes.emplace_back(
          "protocols 0 (none) is exported as four flags of 0, which an import stores as all "
          "four protocols (15)");
  } else if (key == "max_disk_cache_size_mb") {
    std::optional<std::uint64_t> size = ParseUnsigned(value, kLargestCacheSize);
    if (!size)
      return bad("a whole number 0..2147483647, the sizes that an import of the export gives back");
    changes.max_disk_cache_size_mb = static_cast<std::uint32_t>(*size);
    after = *changes.max_disk_cache_size_mb;
  } else if (key == "database_path") {
    // The store holds text as UTF-8, so bytes that are not would come back
    // as another path: refused, never replaced.
    if (std::optional<std::string> problem = NotStoredExactly(value))
      return "bad value for " + key + ": " + *problem;
    // Nothing after the '=' is an empty path; --default gives the host's.
    changes.database_path = std::optional<std::string>(value);
    after = value;
  } else {
    if (!(changes.components = ParseComponents(value)))
      return bad("component numbers 0..2147483647 separated by commas, or nothing");
    after = *changes.components;
  }
  if (now.IsDefault(key) || after != now.Value(key)) plan->changed.push_back({key, after});
  return std::nullopt;
}

// --default KEY: the key goes back to the host's default. The host library
// can drop a stored path; the other keys it keeps once they are stored.
std::optional<std::string> TakeDefault(const std::string& key, const StoredState& now, Plan* plan,
                                       std::set<std::string>* seen) {
  bool known = false;
  for (const std::string& k : SettingKeys()) known = known || k == key;
  if (!known) return UnknownKeyMessage(key);
  if (!seen->insert(key).second) return key + " is given more than once";
  if (now.IsDefault(key)) return std::nullopt;
  if (key != "database_path")
    return "--default " + key + ": the host library keeps " + key +
           " once it is stored; give the value instead";
  plan->changes.database_path = std::optional<std::string>();
  plan->changed.push_back({key, nullptr});
  return std::nullopt;
}

std::optional<std::string> MakePlan(const std::vector<std::string>& assignments,
                                    const std::vector<std::string>& defaults,
                                    const StoredState& now, Plan* plan) {
  *plan = Plan();
  std::set<std::string> seen;
  for (const std::string& key : defaults) {
    if (std::optional<std::string> problem = TakeDefault(key, now, plan, &seen)) return problem;
  }
  for (const std::string& assignment : assignments) {
    if (std::optional<std::string> problem = Take(assignment, now, plan, &seen)) return problem;
  }
  return std::nullopt;
}

std::string ValueText(const nlohmann::json& value) {
  return value.is_string() ? EscapeControls(value.get<std::string>()) : value.dump();
}

// Protocols by name, as the import's dry run shows them.
std::string ChangeText(const std::string& key, const nlohmann::json& value) {
  if (key == "protocols" && value.is_number_unsigned())
    return ProtocolsText(value.get<std::uint32_t>());
  return ValueText(value);
}

// {key, old, new, old_default, new_default}, one for each key that changes;
// a default's value is the one the host gives for it.
nlohmann::json PlanJson(const Plan& plan, const StoredState& before,
                        const std::optional<StoredState>& after) {
  nlohmann::json out = nlohmann::json::array();
  for (const KeyChange& change : plan.changed) {
    nlohmann::json now = after ? after->Value(change.key) : change.value;
    out.push_back({{"key", change.key},
                   {"old", before.Value(change.key)},
                   {"new", now},
                   {"old_default", before.IsDefault(change.key)},
                   {"new_default", change.value.is_null()}});
  }
  return out;
}

void PrintPlan(const Plan& plan, const StoredState& before) {
  for (const KeyChange& change : plan.changed) {
    std::string old_text = ChangeText(change.key, before.Value(change.key)) +
                           (before.IsDefault(change.key) ? " (host default)" : "");
    std::string new_text =
        change.value.is_null() ? "(host default)" : ChangeText(change.key, change.value);
    std::printf("%s: %s \u2192 %s\n", change.key.c_str(), old_text.c_str(), new_text.c_str());
  }
}

std::string Count(std::size_t n) { return std::to_string(n) + " setting" + (n == 1 ? "" : "s"); }

void Report(const Plan& plan, const StoredState& before, const std::optional<StoredState>& after,
            bool dry_run, const std::string& store) {
  if (JsonOutput()) {
    JsonReport()["dry_run"] = dry_run;
    JsonReport()["changed"] = !plan.changed.empty();
    JsonReport()["changes"] = PlanJson(plan, before, after);
    if (after) {
      JsonReport()["settings"] = SettingsJson(after->settings);
      JsonReport()["defaults"] = after->defaulted;
    } else {
      // What the store would hold: a key given back to the host's default
      // shows as null, since the host fills that in when it is read.
      nlohmann::json settings = SettingsJson(before.settings);
      std::set<std::string> defaulted = before.defaulted;
      for (const KeyChange& change : plan.changed) {
        if (settings.contains(change.key)) settings[change.key] = change.value;
        if (change.value.is_null())
          defaulted.insert(change.key);
        else
          defaulted.erase(change.key);
      }
      JsonReport()["settings"] = settings;
      JsonReport()["defaults"] = defaulted;
    }
    JsonReport()["notes"] = plan.notes;
  } else if (dry_run) {
    PrintPlan(plan, before);
  }
  for (const std::string& note : plan.notes) Note("note: " + note);
  if (plan.changed.empty())
    Summary(std::string(dry_run ? "would change nothing" : "unchanged") + ": " + store +
            " already holds " + (dry_run ? "those values" : "those values; nothing was written"));
  else
    Summary((dry_run ? "would store " : "stored ") + Count(plan.changed.size()) + " in " + store);
}

}  // namespace

int RunSet(const std::vector<std::string>& assignments, const std::vector<std::string>& defaults,
           bool dry_run) {
  const std::string unchanged = "; nothing was changed";
  std::string store = StoreLocation();
  if (assignments.empty() && defaults.empty()) {
    Error("set needs KEY=VALUE or --default KEY; see quorvane-config set --help");
    return kUsageError;
  }
  // Checked first against the store as it is, so that a bad assignment
  // touches nothing, not even the store's lock.
  std::optional<StoredState> before = ReadStoredState();
  Plan plan;
  // A bad assignment is a usage error whatever the store holds: against a
  // store that cannot be read, it is checked as against one with no values.
  StoredState nothing_stored;
  nothing_stored.defaulted.insert(SettingKeys().begin(), SettingKeys().end());
  if (std::optional<std::string> problem =
          MakePlan(assignments, defaults, before ? *before : nothing_stored, &plan)) {
    Error(*problem + unchanged);
    return kUsageError;
  }
  // A change to write goes on to the copy under the lock, which reads the
  // store again and says why one that cannot be copied cannot be read.
  if (!before && (dry_run || plan.changed.empty())) {
    Error(CannotReadStore(store) + unchanged);
    return kNotLoadedOrSaved;
  }
  if (before && (dry_run || plan.changed.empty())) {
    Report(plan, *before, std::nullopt, dry_run, store);
    return kSuccess;
  }

  // One write under the store's lock: a parallel set of another key is
  // neither lost nor half-applied. The change is made on a scratch copy taken
  // under that lock, so that the backup for undo is the store it replaces;
  // the plan is made again from that copy, which no other writer can change.
  std::unique_ptr<ScratchCopy> copy = CopyStoreUnderLock(unchanged);
  if (!copy) return kNotLoadedOrSaved;
  const std::string& scratch_store = copy->path;
  std::unique_ptr<StoreTransaction>& transaction = copy->transaction;
  std::string error;
  bool written = false;
  {
    ScopedVariable store_variable("TARNEXA_STORE", scratch_store);
    before = store_variable.ok() ? ReadStoredState() : std::nullopt;
    if (!before) {
      Error(CannotReadStore(store) + unchanged);
      return kNotLoadedOrSaved;
    }
    if (std::optional<std::string> problem = MakePlan(assignments, defaults, *before, &plan)) {
      Error(*problem + unchanged);
      return kUsageError;
    }
    if (plan.changed.empty()) {
      Report(plan, *before, std::nullopt, false, store);
      return kSuccess;
    }
    written = WriteChanges(plan.changes);
  }
  if (!written) {
    Error("cannot write the settings store " + store + unchanged);
    return kNotLoadedOrSaved;
  }
  // The backup for undo is kept by the commit, and only when it changes the
  // store's bytes.
  if (transaction->CommitFrom(scratch_store, &error) == StoreTransaction::kFailed) {
    Error("cannot write the settings store: " + error + unchanged);
    return kNotLoadedOrSaved;
  }
  transaction.reset();
  Report(plan, *before, ReadStoredState(), false, store);
  return kSuccess;
}

}  // namespace quorvane_config
