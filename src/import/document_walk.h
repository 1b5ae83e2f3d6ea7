// The walk over a loaded configuration file, with the running element path.
#ifndef MAVRELON_IMPORT_DOCUMENT_WALK_H_
#define MAVRELON_IMPORT_DOCUMENT_WALK_H_

#include "import/import_state.h"

namespace mavrelon {

// Loads the file, reads the stored settings and hands every element to
// ImportConfig, children before their parent. Logs the not-found line when
// no element was taken in. False when the file could not be loaded; then the
// store is neither read nor written. Throws std::bad_alloc when memory runs
// out.
bool ImportDocument(ImportCall& call, const wchar_t* path);

}  // namespace mavrelon

#endif  // MAVRELON_IMPORT_DOCUMENT_WALK_H_
