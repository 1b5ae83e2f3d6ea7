// Files are opened by their wide path. The ANSI form would replace what the
// code page lacks with look-alikes or '?', and so could name another file.
#include <windows.h>

#include <cwchar>

#include "port/port.h"

namespace mavrelon::port {

void SetLastErrorValue(std::uint32_t value) { ::SetLastError(value); }

std::uint32_t LastErrorValue() { return ::GetLastError(); }

std::FILE* OpenForReading(const wchar_t* path) {
  if (path == nullptr) return nullptr;
  return ::_wfopen(path, L"rb");
}

PathState StatPath(const wchar_t* path) {
  if (path == nullptr) return PathState::kUnreachable;
  const DWORD attributes = ::GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? PathState::kMissing
                                                                          : PathState::kUnreachable;
  }
  if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) return PathState::kOther;
  return PathState::kFile;
}

}  // namespace mavrelon::port
