#include "import/document_walk.h"

#include <tinyxml.h>

#include <cwchar>
#include <new>

#include "config_file/load.h"
#include "import/import_rules.h"
#include "import/import_state.h"
#include "port/port.h"
#include "text/convert.h"

namespace mavrelon {
namespace {

// One element: path, then (unless it has text, below the top level) its
// children, then the element itself. An element whose path has no room is
// passed over with everything below it.
bool VisitElement(const TiXmlElement& element, bool top_level) {
  std::size_t previous_length;
  if (!AppendElementPath(element.Value(), &previous_length)) return false;
  const char* text = element.GetText();
  bool found = false;
  if (top_level || text == nullptr) found = WalkChildren(element);
  if (ImportConfig(element.Value(), text) != 0) found = true;
  CutElementPath(previous_length);
  return found;
}

}  // namespace

bool AppendElementPath(const char* name, std::size_t* previous_length) {
  ImportState& state = State();
  const std::size_t length = state.element_path_length;
  if (length + 1 >= kElementPathSize) return false;
  // The name is converted straight into the room after the backslash, as
  // Utf8ToWide would convert it, without a buffer of its own for every element.
  wchar_t* const end = state.element_path + length;
  const int room = static_cast<int>(kElementPathSize - length - 1);
  int count = port::MultiByteToWide(port::kCodePageUtf8, name, end + 1, room);
  if (count <= 0) {
    // Too long for the room, or a name that the converter rejects, which
    // Utf8ToWide would have made the empty string.
    if (port::MultiByteToWide(port::kCodePageUtf8, name, nullptr, 0) > 0) return false;
    end[1] = L'\0';
    count = 1;
  }
  *previous_length = length;
  *end = L'\\';
  state.element_path_length = length + static_cast<std::size_t>(count);
  ElementPathGrew(length);
  return true;
}

void CutElementPath(std::size_t previous_length) {
  ImportState& state = State();
  state.element_path[previous_length] = L'\0';
  state.element_path_length = previous_length;
}

bool WalkChildren(const TiXmlElement& parent) {
  bool found = false;
  for (const TiXmlElement* child = parent.FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement()) {
    if (VisitElement(*child, false)) found = true;
  }
  return found;
}

bool ImportDocument(const wchar_t* path) {
  ImportState& state = State();
  AnsiText name = WideToAnsi(path);
  if (name == nullptr) throw std::bad_alloc();
  TiXmlDocument document(name.get());
  if (!LoadConfigFile(document, path)) return false;

  state.imported_settings.Fetch();
  bool found = false;
  for (const TiXmlNode* node = document.IterateChildren(nullptr); node != nullptr;
       node = document.IterateChildren(node)) {
    const TiXmlElement* element = node->ToElement();
    if (element != nullptr && VisitElement(*element, true)) found = true;
  }
  if (!found)
    log_debug_fmt(state.log_session, L"The %s module configuration was not found.", L"mavrelon");
  return true;
}

}  // namespace mavrelon
