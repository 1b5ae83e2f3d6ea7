// export --replace, export -, export --dry-run and an export to a file that
// does not exist yet: the file is loaded once by the module's loader, under
// the writers' lock that every export of it takes, and judged by the export's
// own overwrite rule; the sections are taken out of the tree that was loaded,
// the module exports into a file in a private scratch folder, and the result
// goes in the file's place through the replacement of exactly the file that
// was loaded. The file keeps its owner, group, permission bits, extended
// attributes and ACLs, changes in one step or not at all, and is refused when
// it changed since it was loaded. The same bytes are not written again. A dry
// run stops before the replacement and shows what it would have written.
#include <tinyxml.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "commands.h"
#include "config_file/load.h"
#include "config_file/overwrite_rule.h"
#include "config_file/save.h"
#include "file_bytes.h"
#include "findings.h"
#include "input_file.h"
#include "json_output.h"
#include "line_diff.h"
#include "port/port.h"
#include "report.h"
#include "scratch.h"
#include "section_rules/element_rules.h"
#include "store.h"
#include "text.h"

namespace quorvane_config {

namespace port = mavrelon::port;

namespace {

const char kRoot[] = "quorvane_configuration";

bool IsSection(const TiXmlElement* element) {
  return mavrelon::rules::IsSectionName(element->Value());
}

// Takes the wan_optimization sections out of document: those under the first
// top-level element, where the module puts its section, and those at the top
// level, where it puts one into a file without a root. Gives their number.
int RemoveSections(TiXmlDocument& document) {
  int removed = 0;
  TiXmlElement* root = document.RootElement();
  if (root != nullptr && !IsSection(root)) {
    for (TiXmlElement* child = root->FirstChildElement(); child != nullptr;) {
      TiXmlElement* next = child->NextSiblingElement();
      if (IsSection(child)) {
        root->RemoveChild(child);
        ++removed;
      }
      child = next;
    }
  }
  for (TiXmlNode* node = document.FirstChild(); node != nullptr;) {
    TiXmlNode* next = node->NextSibling();
    if (node->ToElement() != nullptr && IsSection(node->ToElement())) {
      document.RemoveChild(node);
      ++removed;
    }
    node = next;
  }
  return removed;
}

// What the module's export starts from in the scratch folder: the tree as the
// save prints it, or the file's own bytes; with neither, no file.
struct ExportStart {
  const TiXmlDocument* tree = nullptr;
  const std::string* bytes = nullptr;
};

// The module's export over start, made in a folder of ours alone; *result is
// the file it saved.
int ExportOver(const ConfigModule& module, const ExportStart& start, const std::string& shown,
               std::string* result) {
  std::string error;
  std::unique_ptr<ScratchFolder> folder = ScratchFolder::Create(&error);
  if (!folder) {
    Error("export: " + error + "; " + shown + " is unchanged");
    return kNotLoadedOrSaved;
  }
  const std::string work = (folder->path() / "export.xml").u8string();
  if ((start.tree != nullptr &&
       !mavrelon::SaveConfigFile(*start.tree, port::ExactWidePathOrEmpty(work).c_str())) ||
      (start.bytes != nullptr && folder->Write("export.xml", *start.bytes).empty())) {
    Error("cannot write a scratch copy of " + shown + "; it is unchanged");
    return kNotLoadedOrSaved;
  }
  if (!ReadSettings()) {
    Error(CannotReadStore(StoreLocation()) + "; nothing was exported");
    return kNotLoadedOrSaved;
  }
  CallResult call = module.ExportToXml(port::ExactWidePathOrEmpty(work));
  if (JsonOutput()) {
    JsonReport()["module_result"] = call.result;
    JsonReport()["last_error"] = call.last_error;
  }
  if (call.result != 0) {
    Error("could not save " + shown + "; it is unchanged");
    return kNotLoadedOrSaved;
  }
  if (!ReadFileBytes(work, result)) {
    Error("cannot read back the export of " + shown + "; it is unchanged");
    return kNotLoadedOrSaved;
  }
  return kSuccess;
}

bool WriteAll(std::FILE* stream, const std::string& bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
}

// A dry run's answer: the diff of file (before: its bytes; null when there is
// none) against after, what the export would save, with each line's
// controls escaped for the terminal, or exact as the JSON's diff.
int ReportPreview(const std::string& file, const std::string* before, const std::string& after,
                  bool replace) {
  const bool would_change = before == nullptr || *before != after;
  const std::string diff = UnifiedDiff(before != nullptr ? *before : std::string(), after,
                                       before != nullptr ? file : std::string("/dev/null"), file);
  int added = 0;
  int removed = 0;
  std::size_t at = 0;
  for (int line = 0; at < diff.size(); ++line) {
    const std::size_t end = diff.find('\n', at);
    if (line >= 2) {  // past the two names
      added += diff[at] == '+' ? 1 : 0;
      removed += diff[at] == '-' ? 1 : 0;
    }
    if (!JsonOutput()) std::cout << EscapeControls(diff.substr(at, end - at)) << '\n';
    at = end + 1;
  }
  if (JsonOutput()) {
    JsonReport()["dry_run"] = true;
    JsonReport()["changed"] = false;
    JsonReport()["would_change"] = would_change;
    JsonReport()["diff"] = diff;
  } else {
    std::cout.flush();
    if (!std::cout.good()) {
      Error("cannot write to standard output");
      return kNotLoadedOrSaved;
    }
  }
  std::string summary = std::string("dry run of export ") + (replace ? "--replace " : "") + file;
  if (!would_change) {
    summary += ": it holds the bytes that the export would save, so it would stay unchanged";
  } else {
    summary += ": the export would " + std::string(before == nullptr ? "create it" : "save it") +
               " with " + std::to_string(added) + " line" + (added == 1 ? "" : "s") +
               " added and " + std::to_string(removed) + " removed";
  }
  Summary(summary + "; nothing was written");
  return kSuccess;
}

}  // namespace

int RunExportReplacing(const ModuleChoice& choice, const std::string& file, bool replace,
                       const std::string& into, bool dry_run) {
  std::unique_ptr<ConfigModule> module = LoadModule(choice);
  if (!module) return kNotLoadedOrSaved;

  const bool to_output = IsStandardStream(file);
  const std::string& source = to_output ? into : file;
  const std::string shown = source.empty() ? "the export" : source;
  // Standard output writes nothing back: its source is only read.
  const std::wstring wide = port::ExactWidePathOrEmpty(source);
  port::OpenedFile loaded;
  if (!source.empty())
    loaded =
        to_output ? port::OpenedFile(wide.c_str()) : port::OpenedFile::ForWriting(wide.c_str());
  if (!to_output && !source.empty() && loaded.state() == port::PathState::kUnreachable &&
      port::LastErrorValue() == port::LockHeldErrorValue()) {
    ReportLockHeld(shown);
    return kNotLoadedOrSaved;
  }
  if (to_output && !source.empty() && loaded.state() != port::PathState::kFile) {
    if (JsonOutput()) JsonReport()["refusal"] = "not_read";
    Error("cannot read " + source);
    return kNotLoadedOrSaved;
  }

  // The file's bytes as they are, read from the stream that the load then
  // reads again: what a write is compared with, and a dry run's diff.
  std::string before;
  const bool found = !to_output && loaded.stream() != nullptr;
  if (found && !ReadStreamBytes(loaded.stream(), &before)) {
    Error("cannot read " + file + "; it is unchanged");
    return kNotLoadedOrSaved;
  }

  TiXmlDocument document;
  mavrelon::Overwrite overwrite = mavrelon::Overwrite::kWithTheSectionAlone;
  if (!source.empty()) {
    std::string text;
    const mavrelon::LoadResult result = mavrelon::LoadConfigFileResult(document, loaded, &text);
    overwrite = mavrelon::OverwriteRule(result.outcome, document);
    if (overwrite == mavrelon::Overwrite::kRefused) {
      ReportRefusal(shown, WhyTheExportRefuses(source, result, document, text));
      return kNotLoadedOrSaved;
    }
  }
  const bool keeps_tree = overwrite == mavrelon::Overwrite::kWithTheTree;
  const int removed = keeps_tree && replace ? RemoveSections(document) : 0;
  if (JsonOutput()) JsonReport()["removed_sections"] = removed;
  // Where there is no file to keep, the module would write its section at
  // the top level, where an import ignores it; the tool hands out a whole
  // host file instead, so that what it exports imports back.
  // So is a file that held nothing but sections, once they are out.
  const bool fresh = source.empty() || loaded.state() == port::PathState::kMissing ||
                     (removed > 0 && document.RootElement() == nullptr);
  if (fresh) document.LinkEndChild(new TiXmlElement(kRoot));

  // Made before the export runs: a file that may not be written is refused
  // before anything else is done. A dry run makes nothing beside the file; of
  // the refusals of Create it sees the links not followed.
  std::unique_ptr<port::Replacement> replacement;
  const std::string link = dry_run ? LinkNotFollowed(file) : std::string();
  if (!link.empty() && !replace) {
    ReportRefusal(file, std::nullopt);
    return kNotLoadedOrSaved;
  }
  if (!link.empty()) {
    // Worded as the export's own refusal of the same link.
    if (JsonOutput()) JsonReport()["refusal"] = "not_saved";
    Error("could not save " + file + ": " + link + "; it is unchanged");
    return kNotLoadedOrSaved;
  }
  if (!to_output && !dry_run) {
    replacement = port::Replacement::Create(loaded, port::Replacement::Mode::kBinary);
    if (!replacement) {
      // Worded as the plain export's failure to save, which this is for a
      // file that does not exist yet.
      if (JsonOutput()) JsonReport()["refusal"] = "not_saved";
      const std::string link = LinkNotFollowed(file);
      Error("could not save " + file +
            (link.empty() ? " (not a regular file, not writable, or its folder takes no new file)"
                          : ": " + link) +
            "; it is unchanged");
      return kNotLoadedOrSaved;
    }
  }

  // The plain export's dry run gives the module the file's own bytes, as the
  // export itself would read them.
  ExportStart start;
  if (dry_run && !replace && found) {
    start.bytes = &before;
  } else if (keeps_tree || fresh) {
    start.tree = &document;
  }
  std::string text;
  const int status = ExportOver(*module, start, shown, &text);
  if (status != kSuccess) return status;

  if (to_output) {
    if (JsonOutput()) {
      JsonReport()["document"] = text;
    } else {
      std::cout << text;
      std::cout.flush();
      if (!std::cout.good()) {
        Error("cannot write to standard output");
        return kNotLoadedOrSaved;
      }
    }
    Summary(std::string("exported the wan_optimization section to standard output") +
            (fresh ? ", in a new <quorvane_configuration> root" : ""));
    return kSuccess;
  }

  if (dry_run) return ReportPreview(file, found ? &before : nullptr, text, replace);
  // Written again, the same bytes would change only the file's times and
  // identity; the replacement goes uncommitted, leaving nothing.
  if (found && text == before) {
    if (JsonOutput()) JsonReport()["changed"] = false;
    Summary(file +
            " is unchanged: it holds the bytes that the export would save, so nothing was "
            "written");
    return kSuccess;
  }
  if (!WriteAll(replacement->stream(), text) || !replacement->Commit()) {
    Error("cannot put the new " + file +
          " in place (it was changed, replaced or made read-only since it was read, or the disk "
          "is full); it is unchanged");
    return kNotLoadedOrSaved;
  }
  if (JsonOutput()) JsonReport()["changed"] = true;
  const bool created = loaded.state() == port::PathState::kMissing;
  Summary("exported the wan_optimization section to " + file +
          (created ? ", a new file that holds it under a <quorvane_configuration> root"
           : fresh ? " in place of the sections it held, under a new <quorvane_configuration> root"
                   : " in place of the sections it held"));
  return kSuccess;
}

}  // namespace quorvane_config
