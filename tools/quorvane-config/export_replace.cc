// export --replace, export - and an export to a file that does not exist yet:
// the file is loaded once by the module's loader, under the writers' lock that
// every export of it takes, and judged by the export's own overwrite rule; the
// sections are taken out of the tree that was loaded, the module exports into
// a file in a private scratch folder, and the result goes in the file's place
// through the replacement of exactly the file that was loaded. The file keeps
// its owner, group, permission bits, extended attributes and ACLs, changes in
// one step or not at all, and is refused when it changed since it was loaded.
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
#include "port/port.h"
#include "report.h"
#include "scratch.h"
#include "store.h"
#include "text.h"

namespace quorvane_config {

namespace port = mavrelon::port;

namespace {

const char kRoot[] = "quorvane_configuration";

bool IsSection(const TiXmlElement* element) {
  return AsciiLower(element->ValueStr()) == "wan_optimization";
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

// The module's export over tree (null: the module's own export to no file,
// the section alone), made in a folder of ours alone; *result is the file it
// saved.
int ExportOver(const ConfigModule& module, const TiXmlDocument* tree, const std::string& shown,
               std::string* result) {
  std::string error;
  std::unique_ptr<ScratchFolder> folder = ScratchFolder::Create(&error);
  if (!folder) {
    Error("export: " + error + "; " + shown + " is unchanged");
    return kNotLoadedOrSaved;
  }
  const std::string work = (folder->path() / "export.xml").u8string();
  if (tree != nullptr && !mavrelon::SaveConfigFile(*tree, WidePath(work).c_str())) {
    Error("cannot write a scratch copy of " + shown + "; it is unchanged");
    return kNotLoadedOrSaved;
  }
  if (!ReadSettings()) {
    Error(CannotReadStore(StoreLocation()) + "; nothing was exported");
    return kNotLoadedOrSaved;
  }
  CallResult call = module.ExportToXml(WidePath(work));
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

}  // namespace

int RunExportReplacing(const ModuleChoice& choice, const std::string& file, bool replace,
                       const std::string& into) {
  std::unique_ptr<ConfigModule> module = LoadModule(choice);
  if (!module) return kNotLoadedOrSaved;

  const bool to_output = IsStandardStream(file);
  const std::string& source = to_output ? into : file;
  const std::string shown = source.empty() ? "the export" : source;
  // Standard output writes nothing back: its source is only read.
  const std::wstring wide = WidePath(source);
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
  // before anything else is done.
  std::unique_ptr<port::Replacement> replacement;
  if (!to_output) {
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

  std::string text;
  const int status = ExportOver(*module, keeps_tree || fresh ? &document : nullptr, shown, &text);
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
