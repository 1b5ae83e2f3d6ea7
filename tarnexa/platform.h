// What differs between the host library's POSIX and Win32 builds: the
// environment, the user's folders, and the few file operations that the
// store and the log need. Paths are wide strings everywhere; each side turns
// them into what its file functions take and refuses a path that would reach
// them as another name.
#ifndef TARNEXA_PLATFORM_H_
#define TARNEXA_PLATFORM_H_

#include <memory>
#include <string>
#include <utility>

#include "port/port.h"

namespace tarnexa::platform {

// The variable's value as the environment holds it right now. False when it
// is unset (on Windows also when empty: setting an empty value there removes
// the variable). A value that is set but empty, or has no exact wide form,
// gives true and an empty value: a location that the user set but that
// cannot be used is then no location, never the default one.
bool GetEnvironment(const wchar_t* name, std::wstring* value);

// The user's configuration folder: $XDG_CONFIG_HOME, else $HOME/.config
// (the home folder from the user database when HOME is unset) on POSIX;
// %APPDATA% on Windows. False when none can be found.
bool UserConfigDirectory(std::wstring* directory);

// The separator that joined paths get, and whether c separates components.
wchar_t PreferredSeparator();
bool IsSeparator(wchar_t c);

// The platform's end of a line in a text file.
const char* LineEnd();

// Creates directory and every missing folder above it, by the platform
// layer's MakeFolderChain (port_files.cc): each new one its owner's alone
// (POSIX; Windows gives it the security that its folder passes on), an
// existing one used only when it is a folder, reached as the rule for links
// in shared folders allows. True when it is a folder afterwards.
bool CreateDirectories(const std::wstring& directory);

// True when directory is a folder now.
bool IsFolder(const std::wstring& directory);

enum class ReadResult { kRead, kMissing, kFailed };

// The whole file. kMissing when the file or a folder above it does not
// exist; kFailed for every other failure, and for anything but a regular
// file (a pipe, a device or a folder is never read or waited for). The file
// is found by the platform layer (port/port.h), so a link in a shared folder
// is followed only as its rule allows (else EACCES), and a file that another
// user could have put there (port::PlantedByAnother) is not read (EPERM).
// One implementation for both platforms (port_files.cc).
ReadResult ReadWholeFile(const std::wstring& path, std::string* content);

// What ReadWholeFile makes of a path that the platform layer could not
// reach: whether the last-error value says that the file or a folder above
// it is missing. And the last-error value that it leaves, for the message,
// when path names something other than a regular file.
bool ReachedNothing(const std::wstring& path);
void NoteNotARegularFile(const std::wstring& path);

// Replaces the file at path with content in one step, by the platform
// layer's replacement (its rules are in port/port.h): a new file in the same
// folder is written, flushed to the disk and put in path's place, so a
// reader sees the old file or the new one, never a part. A symbolic link at
// path is followed and stays; the file keeps its permission bits, and a new
// one is its owner's alone. Anything but a regular file or nothing at path
// is refused, and so is what IsPlantedStore refuses. On failure path is as it
// was and no new file is left behind. A file that does not exist yet is made
// only at path's own final name: a symbolic link there that leads to nothing
// is refused, not followed.
// One implementation for both platforms (port_files.cc).
bool ReplaceWholeFile(const std::wstring& path, const std::string& content);

// True when path names no file and a symbolic link (or, on Windows, another
// reparse point) is at its final name: ReplaceWholeFile would refuse to make
// the file there. *why then says so, in words for a message.
bool IsNewFileThroughLink(const std::wstring& path, std::wstring* why);

// True when the store at path is not to be used because another user could
// have put it there (POSIX): a symbolic link on the way, in a folder that
// everyone may write with the sticky bit (as /tmp), of neither the caller nor
// the folder's owner, or the store's file itself in such a folder, of neither
// of them (port::MeetsRefusedLink, port::PlantedByAnother). ReadWholeFile and
// ReplaceWholeFile refuse both; this tells why before, in words for *why.
bool IsPlantedStore(const std::wstring& path, std::wstring* why);

// The file that path names with every symbolic link followed, as an absolute
// path, so that all the names of one store lead to one name. A path whose
// last component does not exist gets its folder resolved and keeps its name.
// False when that cannot be told; the caller then falls back to path. The
// platform layer's ResolvedPath (port_files.cc).
bool ResolveFilePath(const std::wstring& path, std::wstring* resolved);

// The system's words for the error of the last file operation that failed
// on this thread (errno, GetLastError()); for messages only.
std::wstring LastFileErrorText();

// The store's companions (its lock, its log, its backup) may sit in a folder
// that others write too. Each is reached by its own final name only, never
// through a symbolic link there, only when it is a regular file, and only
// when it belongs to the caller or to the store's owner (POSIX): anything
// else is refused and nothing is written. store_path: the store they go with.

// Both are the platform layer's (port_files.cc), by its rules for companions.

// Appends bytes to the companion at path with one write, creating it (the
// caller's alone) when it is missing.
bool AppendToFile(const std::wstring& path, const std::wstring& store_path,
                  const std::string& bytes);

// Takes the companion away when it is there, as the rules above allow. True
// when nothing is there afterwards.
bool RemoveCompanion(const std::wstring& path, const std::wstring& store_path);

// What the platform layer's companion rules take as the store: on POSIX the
// store's file, whose owner may own its companions too; on Windows, where
// no such rule is, nothing, so that no log line holds the store open.
mavrelon::port::OpenedFile CompanionPrincipal(const std::wstring& store_path);

// Why the last refusal or failure of a companion on this thread happened, in
// words for a message.
std::wstring LastCompanionErrorText();
// The same for a companion that the platform layer's OpenCompanion refused.
std::wstring OpenCompanionErrorText();
// Notes why a companion was refused, for LastCompanionErrorText.
void NoteCompanionRefusal(const std::wstring& why);
// Notes the failure of a system call, in the system's words.
void NoteCompanionFailure();

// An exclusive advisory lock on a lock file, held while the object lives.
// It excludes other processes and other holders in this process alike;
// Acquire waits while another holds it, for wait_ms at most.
class ExclusiveLock {
 public:
  // Creates the lock file when it is missing, its owner's alone and given the
  // store's owner (POSIX); one that others may open loses their bits, where
  // the caller may, but for those who may write the store. A lock file that
  // the caller may only read serves as well. Null when it cannot be opened,
  // is refused, or is still held by another after wait_ms; *error then says
  // why (HeldElsewhereText for the last).
  // One implementation for both platforms (port_files.cc).
  static std::unique_ptr<ExclusiveLock> Acquire(const std::wstring& lock_path,
                                                const std::wstring& store_path, std::wstring* error,
                                                unsigned wait_ms = mavrelon::port::kLockWaitMs);

  explicit ExclusiveLock(mavrelon::port::CompanionLock lock) : lock_(std::move(lock)) {}

 private:
  mavrelon::port::CompanionLock lock_;
};

// Why a lock was not had: another process held it for all of wait_ms.
std::wstring HeldElsewhereText(unsigned wait_ms);

// Why the platform layer's CompanionLock::Acquire of lock_path just failed,
// from the last-error value it left, in the words that the store's messages
// use.
std::wstring LockRefusalText(const std::wstring& lock_path, unsigned wait_ms);

}  // namespace tarnexa::platform

#endif  // TARNEXA_PLATFORM_H_
