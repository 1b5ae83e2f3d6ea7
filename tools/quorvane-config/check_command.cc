// check: what the module would make of a file, without importing it.
#include <cstdio>
#include <string>

#include "commands.h"
#include "findings.h"
#include "input_file.h"
#include "json_output.h"
#include "report.h"
#include "settings_text.h"
#include "store.h"
#include "text.h"

namespace quorvane_config {

std::optional<CheckContext> ContextFromStore() {
  std::optional<Settings> stored = ReadSettings();
  std::optional<std::vector<int>> components = ReadComponents();
  // An all-zero record in its place would invent findings ("no protocol is
  // on") that the store does not bear out.
  if (!stored || !components) return std::nullopt;
  CheckContext context;
  context.stored = *stored;
  context.component_installed = false;
  // One component numbered 8 anywhere in the list sets the flag; an empty list leaves it false.
  for (int component : *components) {
    if (component == 8) context.component_installed = true;
  }
  return context;
}

// In JSON mode the findings go into the report object and out is left alone; otherwise each
// finding is one line on out. The status is worked out the same way in both modes.
int ReportFindings(const std::string& shown, const FileCheck& check, std::FILE* out) {
  if (JsonOutput()) {
    JsonReport()["loaded"] = check.loaded;
    JsonReport()["findings"] = FindingsJson(check.findings);
    JsonReport()["would_store"] = check.would_store ? SettingsJson(*check.would_store) : nullptr;
    JsonReport()["export_refusal"] =
        check.export_refusal ? nlohmann::json(check.export_refusal->kind) : nullptr;
  } else {
    // Data still buffered for standard output goes out first, so that findings written to standard
    // error do not overtake it.
    std::fflush(stdout);
    for (const Finding& finding : check.findings) {
      // Among the messages every line carries the prefix; as data, none.
      if (out == stderr)
        Note(FindingLine(shown, finding));
      else
        std::fprintf(out, "%s\n", EscapeControls(FindingLine(shown, finding)).c_str());
    }
    std::fflush(out);
  }
  // Not loaded outranks the findings: a file that did not load gives 2 even with findings, a
  // loaded one with two findings gives 3, and a loaded one with none gives 0.
  if (!check.loaded) return kNotLoadedOrSaved;
  return check.findings.empty() ? kSuccess : kValueWarnings;
}

ImportFindings ReportImportFindings(const std::string& file, bool strict, std::string* refusal) {
  const std::optional<CheckContext> context = ContextFromStore();
  if (!context) return ImportFindings::kStoreUnreadable;
  const FileCheck check = CheckConfigFile(file, *context);
  // A file that did not load also goes on, even under strict: its status is 2, not 3, and the
  // failure is left for the import to report. Past this line there is at least one finding.
  if (ReportFindings(ShownName(file), check, stderr) != kValueWarnings || !strict)
    return ImportFindings::kGoOn;
  const std::size_t count = check.findings.size();
  *refusal = "--strict: " + ShownName(file) + " has " + std::to_string(count) + " finding" +
             (count == 1 ? "" : "s") + " (as check shows)";
  return ImportFindings::kRefused;
}

// The file is opened before the store is read, so a file that cannot be opened ends the run first.
// The JSON gets the name as typed, while messages use shown().
int RunCheck(const std::string& file) {
  std::unique_ptr<InputFile> input = InputFile::Open(file);
  if (!input) return kNotLoadedOrSaved;
  if (JsonOutput()) JsonReport()["file"] = file;
  std::optional<CheckContext> context = ContextFromStore();
  if (!context) {
    Error(CannotReadStore(StoreLocation()) + "; " + input->shown() + " was not checked");
    return kNotLoadedOrSaved;
  }
  FileCheck check = CheckConfigFile(input->path(), *context);
  int status = ReportFindings(input->shown(), check, stdout);
  // The reason is the run's error as well as its finding.
  if (!check.loaded && !check.findings.empty())
    AddJsonError(FindingLine(input->shown(), check.findings.front()));
  // A file that did not load gets no summary; its findings and the status have to tell it.
  if (status == kSuccess) {
    Summary(input->shown() + ": the module would import it as it reads");
  } else if (status == kValueWarnings) {
    Summary(input->shown() + ": " + std::to_string(check.findings.size()) + " finding" +
            (check.findings.size() == 1 ? "" : "s") + "; nothing was changed");
  }
  return status;
}

}  // namespace quorvane_config
