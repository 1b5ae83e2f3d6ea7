#include "export/config_xml_writer.h"

#include <memory>

#include "config_file/load.h"
#include "config_file/save.h"
#include "config_file/section_tags.h"
#include "text/convert.h"

namespace mavrelon {

ConfigXmlWriter::~ConfigXmlWriter() {
  // Each open element owns what was closed into it.
  for (TiXmlElement* element : openElements) delete element;
}

void ConfigXmlWriter::Load(const wchar_t* path) {
  loaded_path_ = path != nullptr ? path : L"";
  // Held from here to the save: a second export of the file waits, so that
  // neither's section is lost under the other's rename.
  loaded_file_ = port::OpenedFile::ForWriting(path);
  overwrite_ = OverwriteRule(LoadConfigFileOutcome(document, loaded_file_), document);
  loaded = overwrite_ == Overwrite::kWithTheTree;
}

void ConfigXmlWriter::OpenElement(const wchar_t* name) {
  auto element = std::make_unique<TiXmlElement>(WideToUtf8(name).get());
  // The slot first: once it exists, handing the element over cannot fail.
  openElements.push_back(nullptr);
  openElements.back() = element.release();
}

void ConfigXmlWriter::CloseElement(const wchar_t* value) {
  Utf8Text converted;
  if (value != nullptr && *value != L'\0') converted = WideToUtf8(value);

  // Throws std::out_of_range with nothing open, before anything changed.
  TiXmlElement* const element = openElements.at(openElements.size() - 1);
  auto text = std::make_unique<TiXmlText>(converted ? converted.get() : "");

  // Nothing below can fail: the element leaves the stack only once it has
  // an owner.
  element->LinkEndChild(text.release());
  TiXmlNode* parent = &document;
  if (openElements.size() > 1) {
    parent = openElements[openElements.size() - 2];
  } else if (loaded) {
    // The loaded file's root, whatever its name. A file with no element at
    // its top level keeps the section at the top level, after its nodes.
    if (TiXmlElement* root = document.FirstChildElement()) parent = root;
  }
  parent->LinkEndChild(element);
  openElements.pop_back();
}

void ConfigXmlWriter::WriteString(const wchar_t* name, const wchar_t* value) {
  OpenElement(name);
  CloseElement(value != nullptr ? value : L"");
}

void ConfigXmlWriter::WriteFlag(const wchar_t* name, bool flag) {
  WriteString(name, flag ? tags::kFlagOn : tags::kFlagOff);
}

bool ConfigXmlWriter::Save(const wchar_t* path) const {
  // Another path would be resolved again, and could name a file that no load
  // of this writer looked at.
  if (path == nullptr || loaded_path_ != path) return false;
  return SaveConfigFile(document, loaded_file_);
}

}  // namespace mavrelon
