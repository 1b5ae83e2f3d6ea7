// The order in which the import hands the elements of a loaded file to its
// rules, with the running element path.
#ifndef MAVRELON_SECTION_RULES_WALK_H_
#define MAVRELON_SECTION_RULES_WALK_H_

#include <tinyxml.h>

#include <cstddef>

namespace mavrelon::rules {

// Hands every element of document to handler.Handle(element, text, depth),
// children before their parent, a top-level element at depth 1, and gives
// true when any call gave true. text is GetText's, or null; the children of
// an element below the top level that has text are not visited. path (an
// ElementPath or a WidePath) ends with the element's name during its call and
// is as it was after the walk. An element whose path would not fit is passed
// over with everything below it, after handler.PassOver(element, depth).
template <class Path, class Handler>
bool WalkDocument(const TiXmlDocument& document, Path& path, Handler& handler);

namespace detail {

template <class Path, class Handler>
bool VisitElement(const TiXmlElement& element, int depth, Path& path, Handler& handler) {
  const std::size_t previous_length = path.length();
  if (!path.Append(element.Value())) {
    handler.PassOver(element, depth);
    return false;
  }
  const char* text = element.GetText();
  bool found = false;
  if (depth == 1 || text == nullptr) {
    for (const TiXmlElement* child = element.FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
      if (VisitElement(*child, depth + 1, path, handler)) found = true;
    }
  }
  if (handler.Handle(element, text, depth)) found = true;
  path.CutTo(previous_length);
  return found;
}

}  // namespace detail

template <class Path, class Handler>
bool WalkDocument(const TiXmlDocument& document, Path& path, Handler& handler) {
  bool found = false;
  for (const TiXmlNode* node = document.IterateChildren(nullptr); node != nullptr;
       node = document.IterateChildren(node)) {
    const TiXmlElement* element = node->ToElement();
    if (element != nullptr && detail::VisitElement(*element, 1, path, handler)) found = true;
  }
  return found;
}

}  // namespace mavrelon::rules

#endif  // MAVRELON_SECTION_RULES_WALK_H_
