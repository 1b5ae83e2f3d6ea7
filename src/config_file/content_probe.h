// What a configuration file holds, for deciding whether a save may replace a
// file whose load did not give a tree worth keeping.
#ifndef MAVRELON_CONFIG_FILE_CONTENT_PROBE_H_
#define MAVRELON_CONFIG_FILE_CONTENT_PROBE_H_

namespace mavrelon {

// True when the file at path (opened by exactly that path) could be read to
// its end and holds nothing but, optionally, a UTF-8 byte-order mark at its
// start and white space as TinyXML counts it (blank, tab, LF, VT, FF, CR); an
// empty file is blank. False for anything else, and when it cannot be read.
bool HoldsOnlyBlank(const wchar_t* path);

// True when the file at path could be read whole and holds no element
// anywhere, zero bytes and all. TinyXML's parser stops without an error at
// markup it cannot place (the "]>" that ends a DOCTYPE's internal subset),
// and the loader stops at the first zero byte: a document without a root
// element may come from a file whose elements were simply not read.
bool HoldsNoElement(const wchar_t* path);

}  // namespace mavrelon

#endif  // MAVRELON_CONFIG_FILE_CONTENT_PROBE_H_
