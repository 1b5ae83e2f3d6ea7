// The names of a replacement's new files on Windows, and the taking away of
// those that a killed writer left.
#ifndef MAVRELON_PORT_WIN32_NEW_FILES_H_
#define MAVRELON_PORT_WIN32_NEW_FILES_H_

#include <windows.h>

#include <string>

namespace mavrelon::port {

// The new files of one target are "rpl", eight hex digits of the target's
// final name (case folded, as the file system compares names), eight drawn
// ones and ".tmp". The old file that Wine's swap moves aside is "rpl", eight
// drawn digits and ".tmp": a pattern of its own, since it may be the only
// copy of that content.
std::wstring NewFilePrefix(const std::wstring& target);
std::wstring AsidePrefix();

// Closes a handle however the scope ends: the calls between its opening and
// its closing may allocate, which may throw.
struct ClosedAtEnd {
  HANDLE handle;
  ClosedAtEnd(const ClosedAtEnd&) = delete;
  ClosedAtEnd& operator=(const ClosedAtEnd&) = delete;
  ~ClosedAtEnd() {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
  }
};

// prefix, eight drawn hex digits and ".tmp".
std::wstring DrawnName(const std::wstring& prefix);

// Marks the open file for deletion when its last handle closes, or takes the
// mark off.
bool SetDeletePending(HANDLE file, bool pending);

// A kill of a writer between its new file's creation and the deletion mark,
// or between taking the mark off and the rename, leaves that file under its
// name. This takes away, in folder, what earlier replacements of the target
// with that prefix left: names of exactly its pattern, each opened as itself
// and sharing nothing, so that a file that a writer at work holds (which
// shares no deletion) or that anyone else has open is never touched; and
// only a regular file of one name that this process's user owns (or the
// owner that its files get).
void RemoveLeftovers(const std::wstring& folder, const std::wstring& prefix);

}  // namespace mavrelon::port

#endif  // MAVRELON_PORT_WIN32_NEW_FILES_H_
