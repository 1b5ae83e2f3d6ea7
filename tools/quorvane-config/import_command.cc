// import and temp-import: the module's import entry points, with the log
// lines that the import wrote and a summary.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "config_file/section_tags.h"
#include "environment.h"
#include "findings.h"
#include "input_file.h"
#include "json_output.h"
#include "log_tail.h"
#include "port/port.h"
#include "report.h"
#include "scratch.h"
#include "store.h"
#include "text.h"

namespace quorvane_config {

namespace port = mavrelon::port;

namespace {

// What one import did, as the host saw it.
struct ImportRun {
  CallResult call{};
  std::vector<std::string> messages;
  unsigned long failed_writes = 0;
  unsigned long failed_log_lines = 0;
};

// The module runs against a scratch copy of the store, made under the real
// store's lock, with the real log; the lock is held until the result replaces
// the store in one step, so a kill, a failed write or a failure of memory at
// any point leaves the store as it was before or as it is after.
int Import(const ModuleChoice& choice, const std::string& file, bool temporary, bool show,
           bool strict, bool require_section) {
  std::unique_ptr<ConfigModule> module = LoadModule(choice);
  if (!module) return kNotLoadedOrSaved;

  const std::string store = StoreLocation();
  const std::string log_path = LogLocation(mavrelon::tags::kLogIdentity);
  if (store.empty() || log_path.empty()) {
    Error("the host library cannot tell where the settings store or its log is");
    return kNotLoadedOrSaved;
  }
  const std::string unchanged =
      "; nothing was imported, the settings store " + store + " is unchanged";
  std::unique_ptr<ScratchCopy> copy = CopyStoreUnderLock(unchanged);
  if (!copy) return kNotLoadedOrSaved;
  const std::string& scratch_store = copy->path;
  std::unique_ptr<StoreTransaction>& transaction = copy->transaction;
  std::string error;

  const std::optional<Settings> before = ReadSettings();
  ImportRun run;
  {
    ScopedVariable store_variable("TARNEXA_STORE", scratch_store);
    ScopedVariable log_variable("TARNEXA_LOG", log_path);
    if (!store_variable.ok() || !log_variable.ok()) {
      Error("cannot point the host library at the scratch copy" + unchanged);
      return kNotLoadedOrSaved;
    }
    // The module cannot tell the host that it could not read the store.
    if (!temporary && !ReadSettings()) {
      Error(CannotReadStore(store) + "; nothing was imported, it is unchanged");
      return kNotLoadedOrSaved;
    }
    // The findings of check, from the store as the module will find it.
    std::string refusal;
    const ImportFindings findings =
        temporary ? ImportFindings::kGoOn : ReportImportFindings(file, strict, &refusal);
    if (findings == ImportFindings::kStoreUnreadable) {
      Error(CannotReadStore(store) + "; nothing was imported, it is unchanged");
      return kNotLoadedOrSaved;
    }
    if (findings == ImportFindings::kRefused) {
      if (JsonOutput()) {
        JsonReport()["dry_run"] = false;
        JsonReport()["changes"] = nlohmann::json::array();
        JsonReport()["changed"] = false;
        JsonReport()["settings"] = before ? SettingsJson(*before) : nlohmann::json();
      }
      Error(refusal + unchanged);
      return kValueWarnings;
    }
    const unsigned long failures_before = StoreWriteFailures();
    const unsigned long log_failures_before = LogWriteFailures();
    LogTail log(log_path);
    const std::wstring wide_file = port::ExactWidePathOrEmpty(file);
    run.call = temporary ? module->AdvancedOp(wide_file, mavrelon::tags::kTempImportOperation)
                         : module->ImportFromXml(wide_file);
    run.messages = log.NewMessages();
    run.failed_writes = StoreWriteFailures() - failures_before;
    run.failed_log_lines = LogWriteFailures() - log_failures_before;
  }
  const CallResult& call = run.call;
  const std::vector<std::string>& messages = run.messages;
  for (const std::string& message : messages) Note(message);
  AddModuleCall(call.result, call.last_error, messages);
  // What the store holds when the command ends, committed or not.
  auto report_store = [&]() {
    if (!JsonOutput()) return;
    std::optional<Settings> after = ReadSettings();
    JsonReport()["dry_run"] = false;
    JsonReport()["loaded"] = call.result == 0;
    JsonReport()["changes"] = before && after ? ChangesJson(*before, *after) : nlohmann::json();
    JsonReport()["changed"] = before && after && !(*before == *after);
    JsonReport()["settings"] = after ? SettingsJson(*after) : nlohmann::json();
    if (!temporary) JsonReport()["section_applied"] = false;
  };

  if (call.result == 2) {
    report_store();
    Error(CouldNotLoad(file, ShownName(file)) + "; the settings are unchanged");
    return kNotLoadedOrSaved;
  }
  if (call.result != 0) {
    report_store();
    Error("the import gave the unknown result " + std::to_string(call.result) +
          "; the settings store " + store + " is unchanged");
    return kNotLoadedOrSaved;
  }
  // The module does not look at the results of its writes; the host must.
  if (run.failed_writes > 0) {
    report_store();
    Error("the host library could not store the import of " + ShownName(file) + unchanged);
    return kNotLoadedOrSaved;
  }
  // What the import found (a section or none, value warnings) is told by its
  // log lines alone: without all of them nothing can be said, or stored.
  if (run.failed_log_lines > 0) {
    report_store();
    Error("the log " + EscapeControls(log_path) + " could not be written (" +
          std::to_string(run.failed_log_lines) + " line" + (run.failed_log_lines == 1 ? "" : "s") +
          " lost), so what the import of " + ShownName(file) + " found cannot be told" + unchanged);
    return kNotLoadedOrSaved;
  }
  const bool section_applied = !temporary && AppliedASection(messages);
  if (require_section && !section_applied) {
    report_store();
    Error(ShownName(file) +
          " has no wan_optimization section under quorvane_configuration, and "
          "--require-section asks for one" +
          unchanged);
    return kNoSectionApplied;
  }
  // Only an import keeps the store it changes for undo: a temporary import
  // is taken back by the host itself.
  const StoreTransaction::Outcome commit = temporary
                                               ? transaction->ReplaceFrom(scratch_store, &error)
                                               : transaction->CommitFrom(scratch_store, &error);
  if (commit == StoreTransaction::kFailed) {
    report_store();
    Error("cannot write the settings store: " + error + unchanged);
    return kNotLoadedOrSaved;
  }
  transaction.reset();
  const bool stored = commit == StoreTransaction::kDone;
  report_store();
  // The settings may read the same when only the host's defaults became
  // stored values; what changed is the store.
  if (JsonOutput()) {
    JsonReport()["changed"] = stored;
    if (!temporary) JsonReport()["section_applied"] = section_applied;
  }

  std::string summary;
  if (temporary) {
    summary = "temporary import of " + ShownName(file) + ": " +
              (stored ? "the settings store " + store + " was changed"
                      : std::string("the settings were neither reset nor changed"));
  } else if (!section_applied) {
    summary = ShownName(file) +
              " has no wan_optimization section under quorvane_configuration; "
              "nothing was imported" +
              (stored ? "; the settings store " + store + " was changed" : std::string());
  } else {
    summary = "imported the wan_optimization section of " + ShownName(file) +
              (stored ? " into the settings store " + store
                      : "; the stored settings already matched it, the settings store " + store +
                            " is unchanged");
  }
  bool warned = call.last_error == kValueWarningError;
  if (warned) {
    int count = CountValueWarnings(messages);
    summary += count > 0
                   ? ", with " + std::to_string(count) + " value warning" + (count == 1 ? "" : "s")
                   : ", with value warnings";
  }
  Summary(summary);

  if (show && !JsonOutput()) {
    int status = PrintStoredSettings();
    if (status != kSuccess) return status;
  }
  return warned ? kValueWarnings : kSuccess;
}

}  // namespace

int RunImport(const ModuleChoice& choice, const std::string& file, bool show, bool strict,
              bool require_section) {
  return Import(choice, file, false, show, strict, require_section);
}

int RunTempImport(const ModuleChoice& choice, const std::string& file) {
  return Import(choice, file, true, false, false, false);
}

}  // namespace quorvane_config
