// A file read whole, as bytes.
#ifndef QUORVANE_CONFIG_FILE_BYTES_H_
#define QUORVANE_CONFIG_FILE_BYTES_H_

#include <string>

namespace quorvane_config {

// The bytes of the file at path (UTF-8). False when it cannot be opened or
// read to its end; errno then tells why where the system said.
bool ReadFileBytes(const std::string& path, std::string* bytes);

}  // namespace quorvane_config

#endif  // QUORVANE_CONFIG_FILE_BYTES_H_
