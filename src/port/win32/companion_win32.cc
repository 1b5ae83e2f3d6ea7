// Companion files on Windows: a reparse point at the final name is refused;
// the new file takes its folder's security, as every replacement's does.
#include <windows.h>

#include "port/port.h"

namespace mavrelon::port {

OpenedFile OpenCompanion(const wchar_t* path, const OpenedFile& /*principal*/) {
  const DWORD attributes = ::GetFileAttributesW(path);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    ::SetLastError(ERROR_CANT_ACCESS_FILE);
    return OpenedFile();
  }
  return OpenedFile(path);
}

bool TakeMetadataOf(Replacement& replacement, const OpenedFile& /*principal*/) {
  return replacement.stream() != nullptr;
}

}  // namespace mavrelon::port
