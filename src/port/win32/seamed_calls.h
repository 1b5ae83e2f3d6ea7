// The system's file calls of this side, each through the fault seam: the one
// way they are called here.
#ifndef MAVRELON_PORT_WIN32_SEAMED_CALLS_H_
#define MAVRELON_PORT_WIN32_SEAMED_CALLS_H_

#include <windows.h>

#include "port/fault_seam.h"

namespace mavrelon::port::seamed {

// Hands each Windows call to fault_seam::Through as a pair: the value that call returns on
// failure, and a lambda that makes the real call with the caller's arguments unchanged. The
// wrappers keep no state and translate no errors, so callers test the result and read GetLastError
// as they would after the system's function.
inline HANDLE CreateFileW(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                          DWORD disposition, DWORD flags, HANDLE model) {
  return fault_seam::Through(INVALID_HANDLE_VALUE, [&] {
    // Without the leading :: the name would find this wrapper, which would call itself.
    return ::CreateFileW(name, access, share, security, disposition, flags, model);
  });
}

inline BOOL SetFileInformationByHandle(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID info,
                                       DWORD size) {
  return fault_seam::Through(BOOL{FALSE},
                             [&] { return ::SetFileInformationByHandle(file, kind, info, size); });
}

inline BOOL GetFileInformationByHandle(HANDLE file, LPBY_HANDLE_FILE_INFORMATION info) {
  return fault_seam::Through(BOOL{FALSE}, [&] { return ::GetFileInformationByHandle(file, info); });
}

inline BOOL GetFileInformationByHandleEx(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID info,
                                         DWORD size) {
  // FALSE also ends a listing, with ERROR_NO_MORE_FILES as the last error; List tells the two
  // apart by that code.
  return fault_seam::Through(
      BOOL{FALSE}, [&] { return ::GetFileInformationByHandleEx(file, kind, info, size); });
}

inline HANDLE CreateMutexExW(LPSECURITY_ATTRIBUTES security, LPCWSTR name, DWORD flags,
                             DWORD access) {
  // CreateMutexExW fails with null, not with CreateFileW's INVALID_HANDLE_VALUE.
  return fault_seam::Through(HANDLE{nullptr},
                             [&] { return ::CreateMutexExW(security, name, flags, access); });
}

inline BOOL FlushFileBuffers(HANDLE file) {
  return fault_seam::Through(BOOL{FALSE}, [&] { return ::FlushFileBuffers(file); });
}

inline BOOL CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES security) {
  return fault_seam::Through(BOOL{FALSE}, [&] { return ::CreateDirectoryW(path, security); });
}

inline BOOL RemoveDirectoryW(LPCWSTR path) {
  return fault_seam::Through(BOOL{FALSE}, [&] { return ::RemoveDirectoryW(path); });
}

inline DWORD WaitForSingleObject(HANDLE object, DWORD wait_ms) {
  // Zero cannot stand for failure here: it is WAIT_OBJECT_0, a wait that succeeded.
  return fault_seam::Through(DWORD{WAIT_FAILED},
                             [&] { return ::WaitForSingleObject(object, wait_ms); });
}

inline DWORD GetFileAttributesW(LPCWSTR path) {
  // This value has every bit set, so compare with it before testing single attributes, or a
  // failure looks like a folder.
  return fault_seam::Through(DWORD{INVALID_FILE_ATTRIBUTES},
                             [&] { return ::GetFileAttributesW(path); });
}

}  // namespace mavrelon::port::seamed

#endif  // MAVRELON_PORT_WIN32_SEAMED_CALLS_H_
