// The platform layer: everything that differs between Win32 and POSIX.
//
// Each function has one contract, written here; port/win32 implements it with
// the operating system's own calls and port/posix with code of our own. The
// rest of the module calls only this header.
#ifndef MAVRELON_PORT_PORT_H_
#define MAVRELON_PORT_PORT_H_

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace mavrelon::port {

constexpr unsigned kCodePageAnsi = 0;  // the narrow form of paths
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

// _vsnwprintf: writes at most limit characters. Shorter text: text and
// terminator, returns its length. Exactly limit: no terminator, returns limit.
// Longer: returns -1. "%s" takes a wide string.
int FormatCounted(wchar_t* buffer, std::size_t limit, const wchar_t* format, std::va_list args);

// The calling thread's last-error value (SetLastError; errno on POSIX).
void SetLastErrorValue(std::uint32_t value);
std::uint32_t LastErrorValue();

// Opens the file that the host named, by exactly that path, for binary
// reading. Null when it cannot be opened, or when the path cannot be handed to
// the file functions exactly (then no file is touched).
std::FILE* OpenForReading(const wchar_t* path);

// What a path names right now. kUnreachable: the path cannot be handed to
// the file functions exactly, or asking failed for another reason than the
// name not existing.
enum class PathState { kMissing, kFile, kOther, kUnreachable };
PathState StatPath(const wchar_t* path);

// A new file that replaces another in one step. It is created in the folder
// of the file it replaces (through symbolic links, so a link stays a link),
// with that file's permission bits, and opened for writing as text (the
// platform's line ends). Until Commit succeeds the target is untouched; a
// replacement that is destroyed uncommitted removes its file.
class Replacement {
 public:
  // Null when the path cannot be reached exactly or the file cannot be made.
  static std::unique_ptr<Replacement> Create(const wchar_t* path);
  virtual ~Replacement() = default;

  virtual std::FILE* stream() = 0;
  // Flushes, syncs and closes the new file, then puts it in the target's
  // place. False on any failure; the target is then as it was and the new
  // file is gone.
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

}  // namespace mavrelon::port

#endif  // MAVRELON_PORT_PORT_H_
