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

CheckContext ContextFromStore() {
  CheckContext context;
  if (std::optional<Settings> stored = ReadSettings()) context.stored = *stored;
  if (std::optional<std::vector<int>> components = ReadComponents()) {
    context.component_installed = false;
    for (int component : *components) {
      if (component == 8) context.component_installed = true;
    }
  }
  return context;
}

int ReportFindings(const std::string& shown, const FileCheck& check, std::FILE* out) {
  if (JsonOutput()) {
    JsonReport()["loaded"] = check.loaded;
    JsonReport()["findings"] = FindingsJson(check.findings);
    JsonReport()["would_store"] = check.would_store ? SettingsJson(*check.would_store) : nullptr;
    JsonReport()["export_refusal"] =
        check.export_refusal ? nlohmann::json(check.export_refusal->kind) : nullptr;
  } else {
    std::fflush(stdout);
    for (const Finding& finding : check.findings) {
      std::fprintf(out, "%s\n", EscapeControls(FindingLine(shown, finding)).c_str());
    }
    std::fflush(out);
  }
  if (!check.loaded) return kNotLoadedOrSaved;
  return check.findings.empty() ? kSuccess : kValueWarnings;
}

int RunCheck(const std::string& file) {
  std::unique_ptr<InputFile> input = InputFile::Open(file);
  if (!input) return kNotLoadedOrSaved;
  if (JsonOutput()) JsonReport()["file"] = file;
  FileCheck check = CheckConfigFile(input->path(), ContextFromStore());
  int status = ReportFindings(input->shown(), check, stdout);
  if (status == kSuccess) {
    Summary(input->shown() + ": the module would import it as it reads");
  } else if (status == kValueWarnings) {
    Summary(input->shown() + ": " + std::to_string(check.findings.size()) + " finding" +
            (check.findings.size() == 1 ? "" : "s") + "; nothing was changed");
  }
  return status;
}

}  // namespace quorvane_config
