// import and temp-import: the module's import entry points, with the log
// lines that the import wrote and a summary.
#include <string>
#include <vector>

#include "commands.h"
#include "input_file.h"
#include "json_output.h"
#include "log_tail.h"
#include "report.h"
#include "store.h"
#include "text.h"
#include "undo_command.h"

namespace quorvane_config {

namespace {

const wchar_t kLogIdentity[] = L"QV_CONFIGD";
const wchar_t kTempImport[] = L"mxq_temp_import";

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  for (const std::string& l : lines) {
    if (l == line) return true;
  }
  return false;
}

int Import(const ModuleChoice& choice, const std::string& file, bool temporary, bool show) {
  std::unique_ptr<ConfigModule> module = LoadModule(choice);
  if (!module) return kNotLoadedOrSaved;

  std::optional<Settings> before = ReadSettings();
  if (!temporary) KeepBackupOfStore();
  LogTail log(LogLocation(kLogIdentity));
  CallResult call = temporary ? module->AdvancedOp(ToWide(file), kTempImport)
                              : module->ImportFromXml(ToWide(file));
  std::vector<std::string> messages = log.NewMessages();
  for (const std::string& message : messages) Note(message);
  AddModuleCall(call.result, call.last_error, messages);
  if (JsonOutput()) {
    std::optional<Settings> after = ReadSettings();
    JsonReport()["dry_run"] = false;
    JsonReport()["loaded"] = call.result == 0;
    JsonReport()["changes"] = before && after ? ChangesJson(*before, *after) : nlohmann::json();
    JsonReport()["changed"] = before && after && !(*before == *after);
    JsonReport()["settings"] = after ? SettingsJson(*after) : nlohmann::json();
  }

  if (call.result == 2) {
    Error("could not load " + ShownName(file) +
          " (missing, unreadable, or not well-formed XML); the settings are "
          "unchanged");
    return kNotLoadedOrSaved;
  }
  if (call.result != 0) {
    Error("the import gave the unknown result " + std::to_string(call.result));
    return kNotLoadedOrSaved;
  }

  std::string summary;
  if (temporary) {
    summary =
        "temporary import of " + ShownName(file) + ": the settings were neither reset nor changed";
  } else if (Contains(messages, kSectionNotFoundLine)) {
    summary = ShownName(file) +
              " has no wan_optimization section under quorvane_configuration; "
              "nothing was imported";
  } else {
    summary = "imported the wan_optimization section of " + ShownName(file);
  }
  bool warned = call.last_error == kValueWarningError;
  if (warned) {
    int count = CountValueWarnings(messages);
    summary += count > 0
                   ? ", with " + std::to_string(count) + " value warning" + (count == 1 ? "" : "s")
                   : ", with value warnings";
  }
  Note(summary);

  if (show && !JsonOutput()) {
    int status = PrintStoredSettings();
    if (status != kSuccess) return status;
  }
  return warned ? kValueWarnings : kSuccess;
}

}  // namespace

int RunImport(const ModuleChoice& choice, const std::string& file, bool show) {
  return Import(choice, file, false, show);
}

int RunTempImport(const ModuleChoice& choice, const std::string& file) {
  return Import(choice, file, true, false);
}

}  // namespace quorvane_config
