#include <windows.h>

#include "tarnexa/platform.h"
#include "tarnexa/win32/not_a_file.h"

namespace tarnexa::platform {
namespace {

bool IsDirectory(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

bool IsFolder(const std::wstring& directory) { return IsDirectory(directory); }

bool ReachedNothing(const std::wstring& /*path*/) {
  const DWORD error = ::GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// Opening a folder as a file is refused with ERROR_ACCESS_DENIED; a device
// name ("COM1", "aux.json") opens a device, without an error of its own.
void NoteNotARegularFile(const std::wstring& path) {
  ::SetLastError(IsDirectory(path) ? ERROR_ACCESS_DENIED : kNotAFileOnDisk);
}

}  // namespace tarnexa::platform
