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

// No folder here is shared as a sticky POSIX one is: who may add or remove a
// name is its access list's to say.
bool MeetsRefusedLink(const wchar_t* /*path*/) { return false; }

bool PlantedByAnother(const OpenedFile& /*file*/) { return false; }

bool TakeMetadataOf(Replacement& replacement, const OpenedFile& /*principal*/) {
  return replacement.stream() != nullptr;
}

}  // namespace mavrelon::port
