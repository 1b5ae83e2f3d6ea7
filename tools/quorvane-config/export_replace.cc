// export --replace and export -: the module exports into a scratch copy, so
// that the sections already there can be taken out first and the file is
// changed in one step, or not at all.
#include <tinyxml.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <random>
#include <system_error>

#include "commands.h"
#include "config_file/load.h"
#include "config_file/save.h"
#include "file_bytes.h"
#include "input_file.h"
#include "json_output.h"
#include "report.h"
#include "scratch.h"
#include "store.h"
#include "text.h"

namespace quorvane_config {

namespace fs = std::filesystem;

namespace {

bool IsSection(const TiXmlElement* element) {
  return AsciiLower(element->ValueStr()) == "wan_optimization";
}

// Takes the wan_optimization sections out of the file at path: those under
// the first top-level element, where the module puts its section, and those
// at the top level, where it puts one into a file without a root. *removed
// counts them. False after an error that names the file.
bool RemoveSections(const fs::path& path, const std::string& shown, int* removed) {
  *removed = 0;
  std::wstring wide = ToWide(path.u8string());
  TiXmlDocument document;
  const mavrelon::LoadOutcome outcome = mavrelon::LoadConfigFileOutcome(document, wide.c_str());
  if (outcome == mavrelon::LoadOutcome::kBlank) return true;
  if (outcome != mavrelon::LoadOutcome::kLoadedWhole &&
      outcome != mavrelon::LoadOutcome::kLoadedPartly) {
    Error("cannot load " + shown + " (check " + shown + " says why); it is unchanged");
    return false;
  }
  if (outcome == mavrelon::LoadOutcome::kLoadedPartly) {
    Error("the parser stops short of the end of " + shown +
          ", so saving it would drop the rest; it is unchanged");
    return false;
  }
  TiXmlElement* root = document.RootElement();
  if (root != nullptr && !IsSection(root)) {
    for (TiXmlElement* child = root->FirstChildElement(); child != nullptr;) {
      TiXmlElement* next = child->NextSiblingElement();
      if (IsSection(child)) {
        root->RemoveChild(child);
        ++*removed;
      }
      child = next;
    }
  }
  for (TiXmlNode* node = document.FirstChild(); node != nullptr;) {
    TiXmlNode* next = node->NextSibling();
    if (node->ToElement() != nullptr && IsSection(node->ToElement())) {
      document.RemoveChild(node);
      ++*removed;
    }
    node = next;
  }
  if (*removed == 0) return true;
  if (!mavrelon::SaveConfigFile(document, wide.c_str())) {
    Error("cannot write a scratch copy of " + shown + "; it is unchanged");
    return false;
  }
  return true;
}

// A name beside target that nothing else uses, for the scratch copy.
fs::path ScratchBeside(const fs::path& target) {
  std::random_device seed;
  std::mt19937_64 random(seed());
  std::error_code code;
  for (;;) {
    fs::path candidate = target;
    candidate += ".quorvane-config-" + std::to_string(random());
    if (!fs::exists(fs::symlink_status(candidate, code))) return candidate;
  }
}

// Removes the scratch file when it was not moved into place.
struct ScratchFile {
  fs::path path;
  ~ScratchFile() {
    std::error_code ignored;
    if (!path.empty()) fs::remove(path, ignored);
  }
};

int ExportInto(const ConfigModule& module, const fs::path& work, const std::string& shown,
               bool replace) {
  int removed = 0;
  std::error_code code;
  if (replace && fs::exists(work, code) && !RemoveSections(work, shown, &removed))
    return kNotLoadedOrSaved;
  if (JsonOutput()) JsonReport()["removed_sections"] = removed;
  if (!ReadSettings()) {
    Error(CannotReadStore(StoreLocation()) + "; nothing was exported");
    return kNotLoadedOrSaved;
  }
  CallResult call = module.ExportToXml(ToWide(work.u8string()));
  if (JsonOutput()) {
    JsonReport()["module_result"] = call.result;
    JsonReport()["last_error"] = call.last_error;
  }
  if (call.result != 0) {
    Error("could not save " + shown + "; it is unchanged");
    return kNotLoadedOrSaved;
  }
  return kSuccess;
}

}  // namespace

int RunExportReplacing(const ModuleChoice& choice, const std::string& file, bool replace,
                       const std::string& into) {
  std::unique_ptr<ConfigModule> module = LoadModule(choice);
  if (!module) return kNotLoadedOrSaved;
  std::error_code code;

  if (IsStandardStream(file)) {
    std::string error;
    std::unique_ptr<ScratchFolder> folder = ScratchFolder::Create(&error);
    if (!folder) {
      Error("export: " + error);
      return kNotLoadedOrSaved;
    }
    fs::path work = folder->path() / "export.xml";
    if (!into.empty() && !fs::copy_file(fs::u8path(into), work, code)) {
      Error("cannot read " + into + ": " + code.message());
      return kNotLoadedOrSaved;
    }
    int status = ExportInto(*module, work, into.empty() ? "the export" : into, replace);
    if (status != kSuccess) return status;
    std::string text;
    ReadFileBytes(work.u8string(), &text);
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
    Note("exported the wan_optimization section to standard output");
    return kSuccess;
  }

  // A link stays a link: its target is what changes.
  fs::path target = fs::u8path(file);
  if (fs::is_symlink(fs::symlink_status(target, code))) {
    target = fs::weakly_canonical(target, code);
    if (code) {
      Error("cannot follow the link " + file + ": " + code.message());
      return kNotLoadedOrSaved;
    }
  }
  ScratchFile scratch{ScratchBeside(target)};
  if (fs::exists(target, code) &&
      !fs::copy_file(target, scratch.path, fs::copy_options::none, code)) {
    Error("cannot make a scratch copy beside " + file + ": " + code.message() +
          "; it is unchanged");
    scratch.path.clear();
    return kNotLoadedOrSaved;
  }
  int status = ExportInto(*module, scratch.path, file, replace);
  if (status != kSuccess) return status;
  fs::rename(scratch.path, target, code);
  if (code) {
    Error("cannot put the new " + file + " in place: " + code.message() + "; it is unchanged");
    return kNotLoadedOrSaved;
  }
  scratch.path.clear();
  if (JsonOutput()) JsonReport()["changed"] = true;
  Note("exported the wan_optimization section to " + file + " in place of the sections it held");
  return kSuccess;
}

}  // namespace quorvane_config
