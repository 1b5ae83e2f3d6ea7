// What an OpenedFile holds on Windows, for the replacement made from it.
#ifndef MAVRELON_PORT_WIN32_OPENED_FILE_H_
#define MAVRELON_PORT_WIN32_OPENED_FILE_H_

#include <windows.h>

#include <cstdio>
#include <string>

#include "port/port.h"

namespace mavrelon::port {

// Which file a handle reaches: the volume and the file's index on it.
struct FileId {
  DWORD volume = 0;
  DWORD high = 0;
  DWORD low = 0;
  bool operator==(const FileId& other) const {
    return volume == other.volume && high == other.high && low == other.low;
  }
};

// What a write in place changes of a file that stays the same file: its size
// and its last-write and change times.
struct FileStamp {
  LONGLONG size = -1;
  LONGLONG last_write = 0;
  LONGLONG change = 0;
  bool operator==(const FileStamp& other) const {
    return size == other.size && last_write == other.last_write && change == other.change;
  }
};

// The stamp of an open file; false when it cannot be read (the handle needs
// FILE_READ_ATTRIBUTES).
bool StampOf(HANDLE file, FileStamp* stamp);

// Invariant: path is the full path of the final name (links resolved), in
// the "\\?\" form that takes any length, unless state is kUnreachable; id
// identifies the file for kFile, and stamp is what it was when it was
// opened for reading (size -1 when it was not).
struct OpenedFile::Impl {
  Impl() = default;
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  ~Impl() {
    if (stream != nullptr) std::fclose(stream);
    if (lock != nullptr) {
      ::ReleaseMutex(lock);
      ::CloseHandle(lock);
    }
  }

  PathState state = PathState::kUnreachable;
  std::wstring path;
  FileId id;
  FileStamp stamp;
  std::FILE* stream = nullptr;
  HANDLE lock = nullptr;  // the writers' lock, owned (ForWriting)
};

// The final path of what file has open, "\\?\C:\..." or "\\?\UNC\...";
// empty when the system cannot tell it.
std::wstring FinalPath(HANDLE file);

// Whether file is a file on a disk, neither a folder nor a reparse point
// (opened as itself, FILE_FLAG_OPEN_REPARSE_POINT); its information in *info.
// False with the last-error value set: the system's for a call that failed,
// ERROR_CANT_ACCESS_FILE for anything else. The companions' own
// (companion_win32.cc).
bool IsPlainDiskFile(HANDLE file, BY_HANDLE_FILE_INFORMATION* info);

// What path reaches right now, by a handle that reads nothing: kFile with
// its identity and attributes only for a file on a disk, never a device or
// a folder.
PathState Probe(const wchar_t* path, FileId* id, DWORD* attributes, std::wstring* final_path);

}  // namespace mavrelon::port

#endif  // MAVRELON_PORT_WIN32_OPENED_FILE_H_
