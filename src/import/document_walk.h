// The walk over a loaded configuration file, with the running element path.
#ifndef MAVRELON_IMPORT_DOCUMENT_WALK_H_
#define MAVRELON_IMPORT_DOCUMENT_WALK_H_

#include <cstddef>

class TiXmlElement;

namespace mavrelon {

// Loads the file, reads the stored settings and hands every element to
// ImportConfig, children before their parent. Logs the not-found line when
// no element was taken in. False when the file could not be loaded; then the
// store is neither read nor written. Throws std::bad_alloc when memory runs
// out.
bool ImportDocument(const wchar_t* path);

// Hands the child elements of parent (and theirs, where an element has no
// text) to ImportConfig. True when any call took its element in.
bool WalkChildren(const TiXmlElement& parent);

// Appends a backslash and name to the element path and gives the length the
// path had before, for the matching cut. False, and the path unchanged, when
// the path would grow past 259 characters.
bool AppendElementPath(const char* name, std::size_t* previous_length);
void CutElementPath(std::size_t previous_length);

}  // namespace mavrelon

#endif  // MAVRELON_IMPORT_DOCUMENT_WALK_H_
