// What the Win32 side checks of the store's lock.
#ifndef TARNEXA_WIN32_COMPANIONS_WIN32_H_
#define TARNEXA_WIN32_COMPANIONS_WIN32_H_

#include <windows.h>

namespace tarnexa::platform {

// Whether file, opened as itself, is a file on a disk and no reparse point.
// Notes the refusal otherwise.
bool AcceptCompanion(HANDLE file);

}  // namespace tarnexa::platform

#endif  // TARNEXA_WIN32_COMPANIONS_WIN32_H_
