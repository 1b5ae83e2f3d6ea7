// export: the module's ExportToXml, and where in the file the section went.
#include <filesystem>
#include <string>

#include <tinyxml.h>

#include "commands.h"
#include "file_bytes.h"
#include "findings.h"
#include "json_output.h"
#include "port/port.h"
#include "report.h"
#include "section_rules/element_rules.h"
#include "store.h"
#include "text.h"

namespace quorvane_config {

namespace port = mavrelon::port;

namespace {

bool IsSection(const TiXmlElement* element) {
  return element != nullptr && mavrelon::rules::IsSectionName(element->Value());
}

// Reads back the saved file and tells where the new section stands. The
// module appends it as the last child of the first top-level element, or,
// without one, at the top level, where an import does not apply it. The
// module's rules take a section's name in any letter case.
// *warns: the place is one an admin should hear of even under --quiet.
std::string WhereTheSectionWent(const std::string& file, bool* warns) {
  *warns = true;
  std::string text;
  ReadFileBytes(file, &text);  // nothing read: the parse below says so
  TiXmlDocument document;
  document.Parse(text.c_str());
  TiXmlElement* root = document.RootElement();
  if (document.Error() || root == nullptr) return "the saved file could not be read back";

  TiXmlElement* newest = nullptr;
  for (TiXmlElement* e = root->FirstChildElement(); e != nullptr; e = e->NextSiblingElement())
    newest = e;
  if (!IsSection(newest)) {
    return "at the top level of the file, which has no root element above it: "
           "an import does not apply a section there";
  }
  int sections = 0;
  for (TiXmlElement* e = root->FirstChildElement(); e != nullptr; e = e->NextSiblingElement())
    sections += IsSection(e);
  const int new_line = newest->Row();
  std::string where =
      IsSection(root)
          ? "inside the <" + root->ValueStr() + "> section that the file held alone, as its " +
                "last child (export --replace " + file + " makes the file a whole host file)"
          : "as the last child of the root element <" + root->ValueStr() + ">";
  // Whether an import applies it is the module's rules' to say: the root's
  // name is one of them.
  bool applied = true;
  for (const Finding& finding :
       CheckConfigFile(file, ContextFromStore().value_or(CheckContext())).findings) {
    if (finding.kind == "section_misplaced" && finding.line == new_line) applied = false;
  }
  if (!applied) {
    return where +
           ", where an import does not apply it: the module reads sections only directly "
           "under <quorvane_configuration> (check " +
           file + " shows what an import reads)";
  }
  *warns = sections > 1;
  if (sections > 1) {
    where += "; the file now holds " + std::to_string(sections) +
             " wan_optimization sections (their names in any letter case), which an import "
             "applies in order (export --replace puts the new one in their place)";
  }
  return where;
}

}  // namespace

void ReportRefusal(const std::string& file, const std::optional<ExportRefusal>& refusal) {
  if (JsonOutput()) JsonReport()["refusal"] = refusal ? refusal->kind : "not_saved";
  if (!refusal) {
    const std::string link = LinkNotFollowed(file);
    Error("could not save " + file +
          (link.empty() ? " (its folder takes no new file, the disk is full, or it changed while "
                          "it was saved)"
                        : ": " + link) +
          "; it is unchanged");
    return;
  }
  std::string place;
  if (refusal->line > 0) {
    place = " at line " + std::to_string(refusal->line);
    if (refusal->column > 0) place += ", column " + std::to_string(refusal->column);
  }
  Error("could not save " + file + ": " + refusal->reason + place +
        ", so the export refuses to save over it; it is unchanged (check " + file + " says more)");
}

void ReportLockHeld(const std::string& file) {
  if (JsonOutput()) JsonReport()["refusal"] = "locked";
  Error("could not save " + file +
        ": another process holds the file's lock and did not give it up within " +
        std::to_string(mavrelon::port::kLockWaitMs / 1000) + " seconds; it is unchanged");
}

int RunExport(const ModuleChoice& choice, const std::string& file) {
  // A file that is not there yet is made whole, root and section, by the
  // replacing export; a file that appears meanwhile is refused by its commit.
  if (port::OpenedFile(port::ExactWidePathOrEmpty(file).c_str()).state() ==
      port::PathState::kMissing)
    return RunExportReplacing(choice, file, false, "", false);
  std::unique_ptr<ConfigModule> module = LoadModule(choice);
  if (!module) return kNotLoadedOrSaved;

  // The module gives 0 both for a saved file and for settings that the host
  // could not give; only the second leaves the file alone, so ask first.
  if (!ReadSettings()) {
    Error(CannotReadStore(StoreLocation()) + "; nothing was exported");
    return kNotLoadedOrSaved;
  }
  CallResult call = module->ExportToXml(port::ExactWidePathOrEmpty(file));
  if (JsonOutput()) {
    JsonReport()["module_result"] = call.result;
    JsonReport()["last_error"] = call.last_error;
    JsonReport()["changed"] = call.result == 0;
  }
  if (call.result == -1 && call.last_error == mavrelon::port::LockHeldErrorValue()) {
    ReportLockHeld(file);
    return kNotLoadedOrSaved;
  }
  if (call.result == -1) {
    ReportRefusal(file, WhyTheExportRefuses(file));
    return kNotLoadedOrSaved;
  }
  if (call.result != 0) {
    Error("ExportToXml gave the unknown result " + std::to_string(call.result));
    return kNotLoadedOrSaved;
  }
  bool warns = false;
  const std::string where = WhereTheSectionWent(file, &warns);
  (warns ? Note : Summary)("exported the wan_optimization section to " + file + ", " + where);
  return kSuccess;
}

}  // namespace quorvane_config
