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

}  // namespace mavrelon

#endif  // MAVRELON_CONFIG_FILE_CONTENT_PROBE_H_
