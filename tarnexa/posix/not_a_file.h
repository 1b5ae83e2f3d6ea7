// The errno value that the store's file functions leave for a path that opens
// something other than a regular file or a folder (a pipe, a device, a
// socket), which POSIX has no code of its own for.
#ifndef TARNEXA_POSIX_NOT_A_FILE_H_
#define TARNEXA_POSIX_NOT_A_FILE_H_

namespace tarnexa::platform {

// Far above every code the system defines (Linux: under 200), so never one
// of the system's.
constexpr int kNotARegularFile = 0x10000;

}  // namespace tarnexa::platform

#endif  // TARNEXA_POSIX_NOT_A_FILE_H_
