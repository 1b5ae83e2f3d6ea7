// The store file: read whole, replaced whole.
//
// Readers take no lock: every write renames a complete new file over the
// store, so a reader sees one whole version. Writers hold the exclusive lock
// beside the store from their read to their rename, so no write is built on
// a version that another writer has already replaced.
#ifndef TARNEXA_STORE_H_
#define TARNEXA_STORE_H_

#include <functional>

#include "tarnexa/settings_codec.h"

namespace tarnexa {

// The store's document as the file holds it now; a missing file is an empty
// object. False when the store cannot be located or read, does not parse, or
// is not well formed (settings_codec.h).
bool ReadStore(Json* document);

// Reads the store as ReadStore does, under the lock, lets edit change the
// document and writes the result over the file; the folders above the store
// are made when missing. False when a step fails, edit returns false or
// leaves a document that is not well formed: the file is then byte for byte
// as it was.
bool UpdateStore(const std::function<bool(Json&)>& edit);

}  // namespace tarnexa

#endif  // TARNEXA_STORE_H_
