// How the import applies the wan_optimization section, one element at a time.
#ifndef MAVRELON_IMPORT_IMPORT_RULES_H_
#define MAVRELON_IMPORT_IMPORT_RULES_H_

namespace mavrelon {

// Handles the element that the import state's element path ends with. name
// and text are UTF-8 as TinyXML holds them; text is null for an element
// without text. Gives 1 when the element belongs to the module's section
// (and the import is not temporary), else 0. Leaves the element path as it
// found it. Throws std::bad_alloc when memory runs out.
int ImportConfig(const char* name, const char* text);

}  // namespace mavrelon

#endif  // MAVRELON_IMPORT_IMPORT_RULES_H_
