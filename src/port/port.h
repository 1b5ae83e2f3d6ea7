// The platform layer: everything that differs between Win32 and POSIX.
//
// Each function has one contract, written here; port/win32 implements it with
// the operating system's own calls and port/posix with code of our own. The
// rest of the module calls only this header.
#ifndef MAVRELON_PORT_PORT_H_
#define MAVRELON_PORT_PORT_H_

#include <chrono>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace mavrelon::port {

constexpr unsigned kCodePageUtf8 = 65001;

// WideCharToMultiByte(code_page, 0, text, -1, out, out_size, NULL, NULL).
// text is zero-terminated; counts include the terminator. With out_size 0,
// returns the size needed. Otherwise converts into out and returns the count
// written, or 0 when out is too small. A null text gives 0. Ill-formed input
// is replaced, never rejected (U+FFFD for UTF-8).
int WideToMultiByte(unsigned code_page, const wchar_t* text, char* out, int out_size);

// MultiByteToWideChar(code_page, 0, text, -1, out, out_size): the same
// contract in the other direction.
int MultiByteToWide(unsigned code_page, const char* text, wchar_t* out, int out_size);

// The exact narrow form of a path: the bytes that POSIX file functions take,
// in no set encoding. Its wide form, in which the host, the host library and
// the tool hold it, is its UTF-8 reading with each byte that is not part of
// well-formed UTF-8 carried as the lone surrogate U+DC00 + byte
// (U+DC80..U+DCFF), as Python's "surrogateescape" does: every name has one
// wide form, and that converts back to exactly its bytes. Unlike the code-page
// conversions above, nothing is replaced. One implementation on both
// platforms; Windows file functions take wide paths, so there only the tool's
// paths, which it holds as UTF-8, take it.
//
// ExactWidePath: the wide form of a zero-terminated narrow path. False only
// for a null path.
// ExactNarrowPath: the narrow form of a zero-terminated wide path. False for a
// null path and for a wide path that is no name's wide form, which would
// reach the file functions as another name: a lone surrogate outside
// U+DC80..U+DCFF (U+DC2F would be a '/'), a value above U+10FFFF, or escaped
// bytes that read as well-formed UTF-8 (U+DCC3 U+DCA9 are the bytes of the
// name whose wide form is U+00E9).
bool ExactWidePath(const char* path, std::wstring* out);
bool ExactNarrowPath(const wchar_t* path, std::string* out);

// _vsnwprintf: writes at most limit characters. Shorter text: text and
// terminator, returns its length. Exactly limit: no terminator, returns limit.
// Longer: returns -1. "%s" takes a wide string.
int FormatCounted(wchar_t* buffer, std::size_t limit, const wchar_t* format, std::va_list args);

// Text from a file, an argument, the environment or the store made safe to
// print for a person or to write into a log: every character that could end
// a line or drive a terminal written as an escape: \n, \r, \t, \xHH for the
// other C0 controls and DEL, \u00HH for the C1 controls, \u2028
// and \u2029; and \xHH for a byte from 0x80 to 0x9F that is part of no UTF-8
// character, which an 8-bit terminal reads as C1. Everything else, other
// bytes that are not UTF-8 and backslashes included, stays as it is, so an
// escaped text escapes to itself again.
std::string EscapeControls(const std::string& utf8);

// The calling thread's last-error value (SetLastError; errno on POSIX).
void SetLastErrorValue(std::uint32_t value);
std::uint32_t LastErrorValue();

// The absolute path of the file that path names, with every symbolic link on
// the way followed, the last one included: the one name that all the names
// of a file lead to, for the files named after it. A name that denotes
// nothing, or a link that dangles, is kept in its resolved folder. False when
// that cannot be told (a folder on the way is missing, a loop of links, a
// link that is not followed, a path that cannot be handed to the file
// functions exactly). POSIX resolves as OpenedFile does; Windows takes the
// system's final path, without the "\\?\" prefix while the result is
// shorter than MAX_PATH.
bool ResolvedPath(const wchar_t* path, std::wstring* out);

// The bound on every wait for a lock in this build (the writers' lock of a
// file, the host library's store lock): a lock that anyone who may read the
// file can take is never waited for longer. Long enough for another writer's
// export of a large file.
constexpr unsigned kLockWaitMs = 30000;

// The last-error value that a lock not had within its bound leaves
// (EWOULDBLOCK; ERROR_LOCK_VIOLATION on Windows): another holder kept it.
std::uint32_t LockHeldErrorValue();

// The end of a bounded wait for a lock, for attempts that never block.
class LockDeadline {
 public:
  explicit LockDeadline(unsigned wait_ms);
  // Sleeps a little before the next attempt; false, without sleeping, once
  // the deadline has passed.
  bool Pause() const;
  // What is left of the wait, for a wait that the system bounds itself.
  unsigned RemainingMs() const;

 private:
  std::chrono::steady_clock::time_point end_;
};

// Makes a new folder at path that is its owner's alone from the moment it
// exists: on POSIX created with mode 0700 (less what the umask takes), never
// wider for an instant; on Windows with the security that its parent passes
// on, as any new folder. kExists: something is at path already (a link there
// is not followed). kFailed: it cannot be made; the last-error value says why.
enum class FolderMade { kMade, kExists, kFailed };
FolderMade MakePrivateFolder(const wchar_t* path);

// Makes the folder at path and every missing folder above it, each as
// MakePrivateFolder makes one, from the top down. One that is there already
// serves only when it is a folder, or a link to one that the rule for links
// in shared folders (below) lets be followed; so does one that the system
// refuses to make but that is a folder (a drive's root, a folder that the
// process may not write). kMade when the last folder was made, kExists when
// it was there; kFailed when one cannot be made or does not serve: ENOTDIR
// (ERROR_DIRECTORY) for something else at its name, EACCES for a link that
// is not followed, else the system's last-error value. A failure leaves the
// folders made before it.
FolderMade MakeFolderChain(const wchar_t* path);

class OpenedFile;

// An exclusive lock on a companion lock file (a file of its own beside
// principal's file, locked while that file is read, changed and replaced,
// and never written). It excludes other processes and other holders in this
// process alike; the lock goes when this object is destroyed or moved from.
class CompanionLock {
 public:
  CompanionLock() noexcept = default;  // holds nothing
  // Opens the lock file at path by the rules of OpenCompanion (its folder
  // resolved as the rule for links in shared folders allows, its final name
  // never followed, a regular file of the process's user or of the owner of
  // principal's file), for reading only: whoever may read it may lock it.
  // A missing one is made only where nothing is at its name (O_EXCL,
  // CREATE_NEW), so a link there that leads nowhere gets no file at its end:
  // on POSIX its owner's alone (0600 less the umask) and then given the owner
  // and group of principal's file where the process may; on Windows with its
  // folder's security. An existing one that others may open loses their
  // bits where the process may change them (POSIX), but for a class (group,
  // others) that may write principal's file: only those who may write it
  // can hold up its writers. The file locked is the one checked. The lock is
  // then tried without blocking (flock; LockFileEx) until wait_ms has passed.
  // Not held when it is not had: the last-error value is LockHeldErrorValue()
  // when another held it all that time, what OpenCompanion leaves for a
  // refusal (POSIX: ELOOP, EINVAL, EPERM; EACCES for a link on the way that
  // is not followed; Windows: ERROR_CANT_ACCESS_FILE for a reparse point, a
  // Unix link under Wine, a folder or a device), else the system's.
  static CompanionLock Acquire(const wchar_t* path, const OpenedFile& principal,
                               unsigned wait_ms = kLockWaitMs);
  CompanionLock(CompanionLock&& other) noexcept;
  CompanionLock& operator=(CompanionLock&& other) noexcept;
  CompanionLock(const CompanionLock&) = delete;
  CompanionLock& operator=(const CompanionLock&) = delete;
  ~CompanionLock();

  bool held() const { return handle_ != -1; }

 private:
  explicit CompanionLock(std::intptr_t handle) noexcept : handle_(handle) {}
  void Release() noexcept;

  std::intptr_t handle_ = -1;  // a descriptor on POSIX, a HANDLE on Windows
};

// Links in shared folders (POSIX). A symbolic link found in a folder that
// everyone may write and that has the sticky bit (as /tmp) is followed only
// when it belongs to the process's user or to the folder's owner, whatever
// fs.protected_symlinks says: anyone could have put it there. The kernel
// judges so the links at a path's end; this layer judges every link on the
// way. A path that meets a link not followed is kUnreachable for OpenedFile
// and false for ResolvedPath, with EACCES, as the kernel refuses it.
//
// MeetsRefusedLink: whether resolving path meets such a link now (errno
// kept). Always false on Windows, which has no such folders.
bool MeetsRefusedLink(const wchar_t* path);

// What a path named when it was opened (OpenedFile::state). kUnreachable:
// the path cannot be handed to the file functions exactly, or asking failed
// for another reason than the name not existing.
enum class PathState { kMissing, kFile, kOther, kUnreachable };

// The file that a path named when it was opened, resolved once: every
// symbolic link on the way followed, the last one included, as the rule for
// links in shared folders above allows. What the final
// name denoted then (a regular file, or nothing) is remembered, and so is
// where it is (on POSIX the folder that holds it stays open), so that a
// replacement made from it replaces exactly that file, wherever the path
// points by then. Opening never blocks: a pipe, a device or a folder is
// kOther and is not opened.
class OpenedFile {
 public:
  struct Impl;

  OpenedFile() noexcept;  // names nothing: kUnreachable
  explicit OpenedFile(const wchar_t* path);
  // Opens path as the constructor does, for a writer of the file: also takes this module's
  // exclusive advisory lock on the regular file found, waiting while another writer of it (in any
  // process or thread) holds it, and when the name denotes another file once the lock is held,
  // starts again from that one. The lock is held until this object is destroyed or moved from;
  // readers are never blocked. The wait ends after wait_ms in all: a lock still held then, or one
  // that cannot be taken, gives an object that names nothing (kUnreachable, nothing read), with
  // LockHeldErrorValue() as the last-error value for the first.
  static OpenedFile ForWriting(const wchar_t* path, unsigned wait_ms = kLockWaitMs);
  // True when this object holds that lock.
  bool locked() const;
  // On Windows the lock is a mutex named after the file's identity, not a handle of the file, which
  // would keep other programs from renaming over the file or removing it; it belongs to the thread
  // that took it, which is the one to destroy or move from this object.
  OpenedFile(OpenedFile&& other) noexcept;
  OpenedFile& operator=(OpenedFile&& other) noexcept;
  ~OpenedFile();

  PathState state() const;
  // kFile: the file, open for binary reading; null when it is not readable,
  // was released, or in every other state.
  std::FILE* stream() const;
  // Hands the stream to the caller, who closes it; what was opened is still
  // remembered. Close it when reading is done: on Windows an open stream
  // can keep others from renaming over the file.
  std::FILE* ReleaseStream();

  const Impl* impl() const { return impl_.get(); }

 private:
  std::unique_ptr<Impl> impl_;
};

// A new file that replaces another in one step. Rules, the same on both
// platforms:
// - Target: the file that an OpenedFile found (or the path's file as Create
//   finds it). A symbolic link stays a link; the file at its end is
//   replaced. Create refuses a target that is not a regular file or nothing,
//   one that the process may not write (a read-only file), a path that
//   cannot be reached exactly, and a folder it cannot create a file in. A new
//   file is never made through a link that leads to nothing: Create refuses
//   it (POSIX: ELOOP), so whoever made the link cannot choose where a file
//   is made.
// - Commit refuses, leaving everything as it is, when the name no longer
//   denotes the file that was found (another file, a link, a folder in its
//   place; for a target that was missing, anything that appeared), when that
//   file was written in place since it was found (its size or its change
//   time differs: on POSIX the change time to the nanosecond, on Windows the
//   last-write or change time; a write of the same size within one tick of
//   the file system's clock is not seen), or when the target has become
//   read-only for the process. That is a check right
//   before the swap, not a lock: a writer that is not this module's and
//   renames its own file over the target between the two (one fstatat and
//   the renameat on POSIX; one open and the rename on Windows) has its file
//   replaced. This module's writers of one file serialise on
//   OpenedFile::ForWriting.
// - The new file's name is ours alone: it is made exclusively in the
//   target's folder (POSIX: unnamed where possible, else mkostemp; Windows:
//   "rpl*.tmp" with CREATE_NEW) and every later step acts on the open file,
//   never on that name, so a link or another file put under it is never
//   written, read, moved or removed. On Windows it is held open without
//   sharing its deletion until the commit: nobody can rename or remove it.
// - The new file never holds its content under wider permissions than the
//   target's: it is made readable by its owner alone, then given the
//   target's permission bits (a new target: see NewFile), its owner and
//   group where the process may set them (else the group alone, else
//   neither), and on POSIX its extended attributes, POSIX ACLs among them,
//   where the file system takes them. On Windows the target's hidden,
//   system, archive and not-indexed attributes are kept, and its access
//   list exactly as it is, protected or inheriting (a volume that keeps
//   access lists and a list that cannot be copied make Create fail); not
//   its owner (the process owns the new file) or its named streams.
// - A hard link is split: the other names keep the old content.
// - Readers that open the target by name while Commit runs find the old file
//   or the new one. On Windows the new file is renamed over the target, which
//   is refused while a handle that does not share deletion holds the target
//   (then Commit waits a little and tries again, up to ten times). Wine
//   renames over no open file at all; there Swap::kKeepSecurity moves the
//   old file aside to an "rpl*.tmp" name first, through a handle whose
//   identity it checks, so a reader may for that moment find nothing, and
//   Swap::kNoGap refuses instead. A reader of the new file cannot keep it
//   behind: on Windows it goes when the last handle of it closes.
// - Until Commit succeeds the target is untouched; a replacement destroyed
//   uncommitted leaves no file behind. Where the file system has unnamed
//   files (Linux's O_TMPFILE) a crash while writing leaves nothing either;
//   on Windows the new file is marked for deletion from right after its
//   creation to right before the rename, so the system removes it when a
//   crashed process's handles close. Elsewhere, and between naming the new
//   file and the swap of a commit, a crash can leave a file in the target's
//   folder: ".NAME.*" on POSIX, "rpl*.tmp" on Windows (in Wine's swap aside,
//   the old content, with no file under the target's name). The next
//   replacement of the same target removes what a crash of its own left: on
//   POSIX each ".NAME.<n>" whose n is its own inode number (a regular file of
//   the process's user with one link, the name an unnamed new file takes); on
//   Windows the new files of its exact name pattern that nobody holds open
//   and that the process's user owns, never the old content moved aside.
//   Windows' own ReplaceFileW, which this does not call, can leave its
//   backup and, after ERROR_UNABLE_TO_MOVE_REPLACEMENT, no target.
class Replacement {
 public:
  enum class Mode { kText, kBinary };  // kText: the platform's line ends
  // The permission bits of a target that did not exist: those the umask
  // leaves of 0666, or the owner's alone (POSIX; Windows gives the folder's
  // inherited security either way).
  enum class NewFile { kUmask, kOwnerOnly };
  // How an existing target is swapped on Windows. Both give the new file
  // the target's access list first and rename it over the target.
  // kKeepSecurity, where the rename is refused for an open target (always
  // under Wine), moves the old file aside, which leaves a moment with no file
  // under the name. kNoGap never leaves that moment: a target held open makes
  // Commit fail. POSIX's rename is both.
  enum class Swap { kKeepSecurity, kNoGap };

  // Null when the target is refused or the file cannot be made.
  static std::unique_ptr<Replacement> Create(const OpenedFile& target, Mode mode = Mode::kText,
                                             NewFile new_file = NewFile::kUmask,
                                             Swap swap = Swap::kKeepSecurity);
  static std::unique_ptr<Replacement> Create(const wchar_t* path, Mode mode = Mode::kText,
                                             NewFile new_file = NewFile::kUmask,
                                             Swap swap = Swap::kKeepSecurity);
  virtual ~Replacement() = default;

  virtual std::FILE* stream() = 0;
  // Flushes, syncs and closes the new file, then puts it in the target's
  // place and syncs the folder. False on any failure; the target is then as
  // it was and the new file is gone. Once only: a second Commit gives false
  // and does nothing.
  virtual bool Commit() = 0;
};

// Win32 only, for the DllMain of each DLL of this build, with the reason and
// reserved argument that DllMain got. Each DLL carries its own copy of the
// C++ runtime and of winpthreads, whose state (the exception emergency pool, a
// TLS index, the calling thread's record with two handles) FreeLibrary does
// not give back. On DLL_PROCESS_DETACH by FreeLibrary (reserved null) it is
// given back after the DLL's last static destructor has run; at process exit
// nothing is done. POSIX libraries have no entry point and no such copies.
void NoteDllNotification(unsigned long reason, void* reserved);

// ---------------------------------------------------------------------------
// Companion files: the files a program keeps beside a file of its own (a
// backup of it, a lock, a log), which share that file's folder and so, in a
// folder that others may write, its dangers.

// The file at path with its folders resolved and its final name taken as it
// is: a symbolic link there is never followed, and neither it nor a file
// owned by anyone but the process's user and the owner of principal's file
// (POSIX) is opened: kUnreachable, and the last-error value says why (on
// POSIX ELOOP for a link, EINVAL for no regular file, EPERM for another
// user's file). Otherwise as OpenedFile(path).
OpenedFile OpenCompanion(const wchar_t* path, const OpenedFile& principal);

// Whether file found a regular file that another user could have put there
// for the process to take as its own: one in a folder that everyone may write
// and that has the sticky bit (as /tmp), belonging to neither the process's
// user nor the folder's owner. The kernel's fs.protected_regular=1 keeps a
// process from opening such a file to create it. Always false on Windows.
bool PlantedByAnother(const OpenedFile& file);

// Gives the new file of replacement, before anything is written to it, the
// owner, group and permission bits of principal's file where the process may
// set them, and the owner's write bit, so that the companion can be replaced
// again; the owner's alone (0600) when principal found no file. False when the
// bits cannot be set. Nothing to do on Windows, where the new file gets its
// folder's security.
bool TakeMetadataOf(Replacement& replacement, const OpenedFile& principal);

// A companion open for appending (OpenCompanionToAppend): each write goes to
// the file's end as it is at that moment, so lines that several writers
// append never overwrite each other. Closed when destroyed or moved from.
class AppendedFile {
 public:
  AppendedFile() noexcept = default;  // nothing open
  AppendedFile(AppendedFile&& other) noexcept;
  AppendedFile& operator=(AppendedFile&& other) noexcept;
  AppendedFile(const AppendedFile&) = delete;
  AppendedFile& operator=(const AppendedFile&) = delete;
  ~AppendedFile();

  bool is_open() const { return handle_ != -1; }
  // Writes all of bytes at the end, with as few writes as the system takes
  // (one for a log line). False when a write fails; the last-error value
  // says why, and a write cut short leaves part of bytes in the file.
  bool Append(const std::string& bytes);
  // Closes the file; false when it was not open or the close failed.
  bool Close();

 private:
  friend AppendedFile OpenCompanionToAppend(const wchar_t* path, const OpenedFile& principal);
  explicit AppendedFile(std::intptr_t handle) noexcept : handle_(handle) {}

  std::intptr_t handle_ = -1;  // a descriptor on POSIX, a HANDLE on Windows
};

// The companion at path opened for appending, by the rules of OpenCompanion:
// its folder resolved as the rule for links in shared folders allows, its
// final name never followed, a regular file of the process's user or of the
// owner of principal's file (POSIX). A missing one is made, its owner's alone
// (0600 less the umask on POSIX; its folder's security on Windows), and only
// where nothing is at its name (O_EXCL, CREATE_NEW): a link there that leads
// nowhere gets no file made at its end. The file written is the one checked:
// POSIX checks the descriptor opened for appending against the file found,
// Windows the handle itself. Not open when refused; the last-error value then
// says why, as for OpenCompanion (on POSIX also EACCES for a link on the way
// that is not followed).
AppendedFile OpenCompanionToAppend(const wchar_t* path, const OpenedFile& principal);

// Removes the file that companion, as OpenCompanion found it, is, and only
// that file: the name is taken away only while it still denotes it (POSIX:
// an fstatat without following in the folder that was opened, then unlinkat
// there; Windows: a handle of the name, opened without following, whose
// identity and final name are checked before it is marked for deletion). On
// POSIX that is a check right before the unlink, not a lock: a file renamed
// over the name between the two is removed; a link or another folder on the
// way put there meanwhile cannot aim it elsewhere.
// companion's stream is closed first: on Windows the file goes when its last
// handle closes. True when the file was removed or nothing is there any
// more, and, with nothing done, when companion found nothing. False, with
// the last-error value saying why, for anything else: companion found no
// file (EINVAL, ERROR_INVALID_PARAMETER), another file or a link is at the
// name by now (ESTALE, ERROR_CANT_ACCESS_FILE), or the removal failed.
bool RemoveCompanion(OpenedFile companion);

// ---------------------------------------------------------------------------
// A private folder that the process made and removes again with what it
// holds, acting on the folder it made, never on what its name or the names
// in it lead to by then.

class PrivateFolder {
 public:
  struct Impl;

  PrivateFolder() noexcept;  // holds nothing
  PrivateFolder(PrivateFolder&& other) noexcept;
  PrivateFolder& operator=(PrivateFolder&& other) noexcept;
  // Lets the folder go without removing it.
  ~PrivateFolder();

  // Whether a folder is held (and not yet removed).
  bool held() const;
  // Gives the folder's owner all three of its own bits, which a umask may have
  // taken; the bits of the group and of others stay cleared. False when
  // nothing is held or the bits cannot be set. Nothing to do on Windows.
  bool TakeOwnerBits();
  // Removes everything in the folder, then the folder itself. A symbolic link
  // (a junction or other reparse point on Windows) is removed as a link,
  // never followed; a folder in it is entered only when it is the one that
  // was looked at. The folder itself goes only while its name still denotes
  // it: one moved away keeps its name, emptied; another put under its name
  // keeps all it holds. False, with the last-error value of the first
  // failure, when anything stays; it may be called again.
  bool Remove();

  const Impl* impl() const { return impl_.get(); }

 private:
  friend FolderMade MakePrivateFolder(const wchar_t* path, PrivateFolder* folder);
  std::unique_ptr<Impl> impl_;
};

// MakePrivateFolder(path), and kMade only once the folder made is held by
// *folder: on POSIX opened right after its creation, in its parent folder as
// that was resolved (never through a link at its own name), and found to be
// a folder of the process's user that no one else may enter, as it was made;
// on Windows opened with a handle that does not share its deletion, so that
// nobody can move or remove it while it is held. A folder made that cannot be
// held is removed again while it is empty: kFailed.
FolderMade MakePrivateFolder(const wchar_t* path, PrivateFolder* folder);

// ---------------------------------------------------------------------------
// Text and paths held in strings, for the stand-in host library and the tool
// (the module's own conversions are sized as the converters count:
// text/convert.h). The code-page conversions and exact forms above, with
// their results as strings.

// The UTF-8 form of text up to its first zero, by WideToMultiByte: an
// ill-formed unit (an unpaired surrogate, a value above U+10FFFF) becomes
// U+FFFD. "" for a null text and when the converter fails.
std::string Utf8FromWide(const wchar_t* text);

// The wide form of UTF-8 text up to its first zero, by MultiByteToWide:
// ill-formed sequences become U+FFFD, never rejected. "" for a null text and
// when the converter fails.
std::wstring WideFromUtf8(const char* text);

// WideFromUtf8 of all of text. False, *out untouched, when text holds a zero
// byte, which a zero-terminated wide string cannot carry, or the converter
// fails.
bool WideFromUtf8(const std::string& text, std::wstring* out);

// ExactWidePath and ExactNarrowPath of all of path. False, *out untouched,
// when path holds a zero, which no name can: the part before it would name
// another file.
bool ExactWidePath(const std::string& path, std::wstring* out);
bool ExactNarrowPath(const std::wstring& path, std::string* out);

// ExactWidePath of all of path, or "" when it has none, for a caller to
// whom "" names no file.
std::wstring ExactWidePathOrEmpty(const std::string& path);

}  // namespace mavrelon::port

#endif  // MAVRELON_PORT_PORT_H_
