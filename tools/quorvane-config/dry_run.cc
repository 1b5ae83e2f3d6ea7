// import --dry-run: the same import against a scratch copy of the store, with
// the log redirected beside it. The real store and log are only read.
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "commands.h"
#include "config_file/section_tags.h"
#include "environment.h"
#include "file_bytes.h"
#include "findings.h"
#include "input_file.h"
#include "json_output.h"
#include "log_tail.h"
#include "port/port.h"
#include "report.h"
#include "scratch.h"
#include "settings_text.h"
#include "store.h"

namespace quorvane_config {

namespace port = mavrelon::port;

namespace fs = std::filesystem;

// The order matters: the real store is located, copied and checked for findings while the
// environment still points at it, and only then is the host library turned to the copy for the
// import. What is reported is the difference between the copy before and after.
int RunDryRun(const ModuleChoice& choice, const std::string& file, bool strict,
              bool require_section) {
  std::unique_ptr<ConfigModule> module = LoadModule(choice);
  if (!module) return kNotLoadedOrSaved;

  std::string real_store = StoreLocation();
  if (real_store.empty()) {
    Error("the host library cannot tell where the settings store is");
    return kNotLoadedOrSaved;
  }
  std::string error;
  std::unique_ptr<ScratchFolder> scratch = ScratchFolder::Create(&error);
  if (!scratch) {
    Error("dry run: " + error);
    return kNotLoadedOrSaved;
  }
  fs::path scratch_store = scratch->path() / "store.json";
  fs::path scratch_log =
      scratch->path() / (port::Utf8FromWide(mavrelon::tags::kLogIdentity) + ".log");
  // One open of the store decides both whether there is one to copy and what
  // the copy holds: nothing there (or no folder for it) is an empty store.
  std::string bytes, why;
  // ReadFileBytes's failure is judged by errno, so it is cleared first: an ENOENT left from an
  // earlier call would pass an unreadable store off as a missing one.
  errno = 0;
  const bool read = ReadFileBytes(real_store, &bytes, &why);
  if (!read && errno != ENOENT) {
    Error("dry run: cannot read the settings store " + real_store + ": " + why);
    return kNotLoadedOrSaved;
  }
  // With no store to copy, no file is written, and the import starts from a store that is not
  // there.
  if (read) {
    if (scratch->Write("store.json", bytes).empty()) {
      Error("dry run: cannot copy the settings store " + real_store + ": " +
            std::error_code(errno, std::generic_category()).message());
      return kNotLoadedOrSaved;
    }
  }

  // What a person would not expect, from reading the file as the module does.
  std::string refusal;
  // This must come before the variables below are set, as it reads the store through the host
  // library.
  const ImportFindings findings = ReportImportFindings(file, strict, &refusal);
  if (findings == ImportFindings::kStoreUnreadable) {
    Error(CannotReadStore(real_store));
    return kNotLoadedOrSaved;
  }
  if (JsonOutput()) JsonReport()["dry_run"] = true;
  if (findings == ImportFindings::kRefused) {
    // A refused run fills in the same change keys, so a reader of the JSON finds them either way.
    if (JsonOutput()) {
      JsonReport()["changes"] = nlohmann::json::array();
      JsonReport()["changed"] = false;
      JsonReport()["would_change"] = false;
    }
    Error(refusal + "; an import would store nothing");
    return kValueWarnings;
  }

  std::optional<Settings> before;
  std::optional<Settings> after;
  CallResult call{};
  std::vector<std::string> messages;
  {
    // Both variables are restored at the end of this block, and by the early returns within it.
    ScopedVariable store("TARNEXA_STORE", scratch_store.u8string());
    ScopedVariable log("TARNEXA_LOG", scratch_log.u8string());
    // Going on with either one unset would let the import write to the real store or log.
    if (!store.ok() || !log.ok()) {
      Error("dry run: cannot point the host library at the scratch copy");
      return kNotLoadedOrSaved;
    }
    before = ReadSettings();
    if (!before) {
      Error(CannotReadStore(real_store));
      return kNotLoadedOrSaved;
    }
    // The tail is created before the import and read after it. The settings afterwards must also
    // be read inside this block: once the variables are restored, ReadSettings would give the real
    // store, which the import did not change.
    LogTail tail(scratch_log.u8string());
    call = module->ImportFromXml(port::ExactWidePathOrEmpty(file));
    messages = tail.NewMessages();
    after = ReadSettings();
  }

  for (const std::string& message : messages) Note(message);
  AddModuleCall(call.result, call.last_error, messages);
  if (call.result == 2) {
    Error(CouldNotLoad(file, ShownName(file)) + "; an import would change nothing");
    return kNotLoadedOrSaved;
  }
  // A result of 0 is not enough: the code below dereferences after, so a store that cannot be read
  // back has to stop here.
  if (call.result != 0 || !after) {
    Error("dry run: the import gave the result " + std::to_string(call.result) +
          (after ? "" : " and left a store that cannot be read"));
    return kNotLoadedOrSaved;
  }

  if (JsonOutput()) {
    JsonReport()["changes"] = ChangesJson(*before, *after);
    // "changed" speaks of the real store and so is false here; "would_change" compares the
    // settings whole.
    JsonReport()["changed"] = false;
    JsonReport()["would_change"] = !(*before == *after);
    JsonReport()["settings"] = SettingsJson(*after);
    JsonReport()["section_applied"] = AppliedASection(messages);
  }
  int changes = 0;
  for (const SettingsField& field : kSettingsFields) {
    std::string old_text = field.text(*before);
    std::string new_text = field.text(*after);
    // Fields are compared by their printed text, so a line appears only where the two sides read
    // differently. The count is kept in JSON mode too, for the summary.
    if (old_text == new_text) continue;
    if (!JsonOutput())
      std::printf("%s: %s \u2192 %s\n", field.key, old_text.c_str(), new_text.c_str());
    ++changes;
  }
  bool warned = call.last_error == kValueWarningError;
  std::string summary = "dry run of " + ShownName(file) + ": ";
  summary += changes == 0 ? std::string("no setting would change")
                          : std::to_string(changes) + " setting" + (changes == 1 ? "" : "s") +
                                " would change";
  if (warned) {
    int count = CountValueWarnings(messages);
    summary += ", with " + std::to_string(count) + " value warning" + (count == 1 ? "" : "s");
  }
  Summary(summary + "; the store " + real_store + " and its log were not touched");
  // This is checked last, after the changes and summary are out, and it outranks the warnings: a
  // file with value warnings but no applied section gives 5, not 3.
  if (require_section && !AppliedASection(messages)) {
    Error(ShownName(file) +
          " has no wan_optimization section under quorvane_configuration, and "
          "--require-section asks for one");
    return kNoSectionApplied;
  }
  return warned ? kValueWarnings : kSuccess;
}

}  // namespace quorvane_config
