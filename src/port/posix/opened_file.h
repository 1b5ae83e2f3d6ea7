// What an OpenedFile holds on POSIX, for the replacement made from it.
#ifndef MAVRELON_PORT_POSIX_OPENED_FILE_H_
#define MAVRELON_PORT_POSIX_OPENED_FILE_H_

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <string>

#include "port/port.h"

namespace mavrelon::port {

// Invariant: folder is open unless state is kUnreachable; for kFile, pinned
// is an O_PATH descriptor of the file that name denoted (it keeps the inode,
// so its number cannot pass to another file) and info is its status as the
// pin found it, before anything was read: a replacement made from it commits
// only while the name's file has that identity, size and change time.
struct OpenedFile::Impl {
  Impl() = default;
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  ~Impl();

  PathState state = PathState::kUnreachable;
  int folder = -1;
  std::string name;         // the final name, inside folder
  std::string folder_path;  // folder's path as it was resolved
  // The final name was reached by following a link at the path's end: for
  // kMissing, a link that dangles, through which no file is made.
  bool through_link = false;
  int pinned = -1;
  struct stat info {};
  std::FILE* stream = nullptr;
  // A writer's lock (OpenedFile::ForWriting): a read descriptor of the
  // pinned file of its own, on which flock(LOCK_EX | LOCK_NB) succeeded
  // within the writers' bound (kLockWaitMs); -1 when none is held.
  int lock = -1;
};

// How the new file is made: unnamed where the file system can (falling back
// to a named one), or named at once.
enum class TemporaryKind { kUnnamedWherePossible, kNamed };

std::unique_ptr<Replacement> CreateReplacement(const OpenedFile::Impl& target,
                                               Replacement::NewFile new_file, TemporaryKind kind);

}  // namespace mavrelon::port

#endif  // MAVRELON_PORT_POSIX_OPENED_FILE_H_
