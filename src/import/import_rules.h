// How the import applies the wan_optimization section, one element at a time.
#ifndef MAVRELON_IMPORT_IMPORT_RULES_H_
#define MAVRELON_IMPORT_IMPORT_RULES_H_

#include <cstddef>

namespace mavrelon {

// Handles the element that the element path ends with. name and text are
// UTF-8 as TinyXML holds them; text is null for an element without text.
// Gives 1 when the element belongs to the module's section (and the import is
// not temporary), else 0. Leaves the element path as it found it.
int ImportConfig(const char* name, const char* text);

// Brings the rules' path tests up to date after the element path grew from
// previous_length to its present length. The path must change only by such
// appends and by cuts back to a length it had: the tests of a length hold
// while the path is at least that long.
void ElementPathGrew(std::size_t previous_length);

// Stores an all-zero record, then reads the store back into the pending
// settings.
void ResetSettings();

// Each logs one warning naming path as the tag, and marks the import as
// having warned, when value is empty / is neither "1" nor "0".
void WarnIfEmpty(const wchar_t* value, const wchar_t* path);
void WarnIfNotBoolean(const wchar_t* value, const wchar_t* path);

}  // namespace mavrelon

#endif  // MAVRELON_IMPORT_IMPORT_RULES_H_
