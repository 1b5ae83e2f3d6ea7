#include "import/document_walk.h"

#include <tinyxml.h>

#include "config_file/load.h"
#include "host/host.h"
#include "import/import_rules.h"
#include "import/import_state.h"

namespace mavrelon {
namespace {

bool WalkChildren(const TiXmlElement& parent);

// One element: path, then (unless it has text, below the top level) its
// children, then the element itself. An element whose path has no room is
// passed over with everything below it.
bool VisitElement(const TiXmlElement& element, bool top_level) {
  ElementPath& path = State().element_path;
  const std::size_t previous_length = path.length();
  if (!path.Append(element.Value())) return false;
  const char* text = element.GetText();
  bool found = false;
  if (top_level || text == nullptr) found = WalkChildren(element);
  if (ImportConfig(element.Value(), text) != 0) found = true;
  path.CutTo(previous_length);
  return found;
}

// True when any element below parent was taken in.
bool WalkChildren(const TiXmlElement& parent) {
  bool found = false;
  for (const TiXmlElement* child = parent.FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement()) {
    if (VisitElement(*child, false)) found = true;
  }
  return found;
}

}  // namespace

bool ImportDocument(const wchar_t* path) {
  ImportState& state = State();
  TiXmlDocument document;
  if (!LoadConfigFile(document, path)) return false;

  state.imported_settings.Fetch();
  bool found = false;
  for (const TiXmlNode* node = document.IterateChildren(nullptr); node != nullptr;
       node = document.IterateChildren(node)) {
    const TiXmlElement* element = node->ToElement();
    if (element != nullptr && VisitElement(*element, true)) found = true;
  }
  if (!found)
    host::LogLine(state.log_session, L"The %s module configuration was not found.", L"mavrelon");
  return true;
}

}  // namespace mavrelon
