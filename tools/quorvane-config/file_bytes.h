// A file read whole, as bytes.
#ifndef QUORVANE_CONFIG_FILE_BYTES_H_
#define QUORVANE_CONFIG_FILE_BYTES_H_

#include <cstdio>
#include <string>

namespace quorvane_config {

// The bytes of the regular file at path (the tool's form of a path), opened
// by the platform layer: a folder, a pipe or a device is refused, never
// opened or waited on. False when it is missing, is no regular file, or
// cannot be opened or read to its end; *why, when given, then says which in
// words for a message, and errno is the system's code where it gave one
// (else 0); a missing file gives ENOENT on both platforms.
bool ReadFileBytes(const std::string& path, std::string* bytes, std::string* why = nullptr);

// The rest of stream, from where it stands to its end, in place of *bytes;
// false on a read error.
bool ReadStreamBytes(std::FILE* stream, std::string* bytes);

}  // namespace quorvane_config

#endif  // QUORVANE_CONFIG_FILE_BYTES_H_
