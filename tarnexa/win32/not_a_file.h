// The last-error value that the store's file functions leave for a path that
// opens something other than a file on a disk, which Windows has no code of
// its own for (a device opens without an error).
#ifndef TARNEXA_WIN32_NOT_A_FILE_H_
#define TARNEXA_WIN32_NOT_A_FILE_H_

#include <windows.h>

namespace tarnexa::platform {

// An application's own code (bit 29), never one of the system's.
constexpr DWORD kNotAFileOnDisk = APPLICATION_ERROR_MASK | 1;

}  // namespace tarnexa::platform

#endif  // TARNEXA_WIN32_NOT_A_FILE_H_
