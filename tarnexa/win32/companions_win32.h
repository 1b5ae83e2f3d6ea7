// What the Win32 side checks of the store's companions.
#ifndef TARNEXA_WIN32_COMPANIONS_WIN32_H_
#define TARNEXA_WIN32_COMPANIONS_WIN32_H_

#include <windows.h>

#include <string>

namespace tarnexa::platform {

// Whether file, opened as itself, is a file on a disk and no reparse point.
// Notes the refusal otherwise.
bool AcceptCompanion(HANDLE file);
// The same, and that file was found under path's own final name: under Wine
// a Unix symbolic link shows no reparse point and opens the file at its end.
bool AcceptCompanion(HANDLE file, const std::wstring& path);

void NoteCompanionRefusal(const std::wstring& why);
// Notes the failure of a system call, in the system's words.
void NoteCompanionFailure();

}  // namespace tarnexa::platform

#endif  // TARNEXA_WIN32_COMPANIONS_WIN32_H_
