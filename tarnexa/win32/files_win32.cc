#include <windows.h>

#include <cstdio>

#include "port/port.h"

#include "tarnexa/platform.h"
#include "tarnexa/win32/companions_win32.h"
#include "tarnexa/win32/not_a_file.h"

namespace tarnexa::platform {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool WriteAll(HANDLE file, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::size_t rest = bytes.size() - done;
    const DWORD chunk = rest > 0x40000000 ? 0x40000000 : static_cast<DWORD>(rest);
    DWORD written = 0;
    if (!::WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written == 0)
      return false;
    done += written;
  }
  return true;
}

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

bool AppendToFile(const std::wstring& path, const std::wstring& /*store_path*/,
                  const std::string& bytes) {
  // Append-only access: the system puts every write at the end of the file.
  // A reparse point is opened as itself, and refused, never followed. An
  // append cannot go through the platform layer's replacement, which swaps
  // whole files, and the layer has no append of its own yet: so it opens
  // here, under the rules that port::OpenCompanion keeps for the companions
  // it replaces (own final name, a regular file, the caller's or the store
  // owner's). A missing log is made only where nothing is at its name:
  // CREATE_NEW, not OPEN_ALWAYS, which under Wine would make a file at the
  // end of a Unix symbolic link that leads nowhere. Another writer making it
  // meanwhile leaves it to open, once.
  const auto open = [&path](DWORD disposition) {
    return ::CreateFileW(path.c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                         disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                         nullptr);
  };
  HANDLE file = open(OPEN_EXISTING);
  if (file == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_FILE_NOT_FOUND) {
    file = open(CREATE_NEW);
    if (file == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_FILE_EXISTS)
      file = open(OPEN_EXISTING);
  }
  if (file == INVALID_HANDLE_VALUE) {
    NoteCompanionFailure();
    return false;
  }
  if (!AcceptCompanion(file, path)) {
    ::CloseHandle(file);
    return false;
  }
  const bool written = WriteAll(file, bytes);
  if (!written) NoteCompanionFailure();
  return ::CloseHandle(file) && written;
}

}  // namespace tarnexa::platform
