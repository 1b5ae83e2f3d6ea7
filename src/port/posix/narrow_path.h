// POSIX file names are UTF-8 bytes.
#ifndef MAVRELON_PORT_POSIX_NARROW_PATH_H_
#define MAVRELON_PORT_POSIX_NARROW_PATH_H_

#include <string>

namespace mavrelon::port {

// The UTF-8 form of path, only if every character has one: a path holding a
// surrogate code point or a value above U+10FFFF would otherwise reach the
// file functions as another name. False for a null path.
bool ExactNarrowPath(const wchar_t* path, std::string* out);

}  // namespace mavrelon::port

#endif  // MAVRELON_PORT_POSIX_NARROW_PATH_H_
