// How the import applies the wan_optimization section, one element at a time.
#ifndef MAVRELON_IMPORT_IMPORT_RULES_H_
#define MAVRELON_IMPORT_IMPORT_RULES_H_

#include "import/import_state.h"

namespace mavrelon {

// Applies the effect of the element that call's element path ends with.
// name and text are UTF-8 as TinyXML holds them; text is null for an element
// without text. Gives 1 when the element belongs to the module's section
// (and the import is not temporary), else 0. Leaves the element path as it
// found it. Throws std::bad_alloc when memory runs out.
int ImportConfig(ImportCall& call, const char* name, const char* text);

}  // namespace mavrelon

#endif  // MAVRELON_IMPORT_IMPORT_RULES_H_
