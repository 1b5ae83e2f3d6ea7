// Chains of folders on Windows, each made by MakePrivateFolder.
#include <windows.h>

#include <string>

#include "port/port.h"
#include "port/win32/seamed_calls.h"

namespace mavrelon::port {
namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// Where the components of path start: after "C:\", "\\server\share\" or
// "\\?\C:\", so that those prefixes are never made as folders.
std::size_t FirstComponent(const std::wstring& path) {
  std::size_t i = 0;
  if (path.compare(0, 4, L"\\\\?\\") == 0) i = 4;
  if (i + 1 < path.size() && path[i + 1] == L':') return i + 2;
  if (i == 0 && path.size() > 1 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    const std::size_t server = path.find_first_of(L"\\/", 2);
    if (server == std::wstring::npos) return path.size();
    const std::size_t share = path.find_first_of(L"\\/", server + 1);
    return share == std::wstring::npos ? path.size() : share;
  }
  return i;
}

// No folder here is shared as a sticky POSIX one is: what is at the name
// serves when it is a folder, a junction or a link to one included.
FolderMade MakeOne(const std::wstring& prefix) {
  const FolderMade made = MakePrivateFolder(prefix.c_str());
  if (made == FolderMade::kMade) return made;
  const DWORD why = ::GetLastError();
  const DWORD attributes = seamed::GetFileAttributesW(prefix.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    if (made == FolderMade::kFailed) ::SetLastError(why);
    return FolderMade::kFailed;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return FolderMade::kExists;
  ::SetLastError(made == FolderMade::kExists ? ERROR_DIRECTORY : why);
  return FolderMade::kFailed;
}

}  // namespace

FolderMade MakeFolderChain(const wchar_t* path) {
  if (path == nullptr || *path == L'\0') {
    ::SetLastError(ERROR_INVALID_NAME);
    return FolderMade::kFailed;
  }
  const std::wstring full(path);
  // The root (a drive, a share) is never made, only looked at.
  FolderMade made = FolderMade::kFailed;
  const std::size_t first = FirstComponent(full);
  for (std::size_t i = first + 1; i <= full.size(); ++i) {
    if (i < full.size() && !IsSeparator(full[i])) continue;
    const std::wstring prefix = full.substr(0, i);
    if (IsSeparator(prefix.back())) continue;
    made = MakeOne(prefix);
    if (made == FolderMade::kFailed) return made;
  }
  if (made == FolderMade::kFailed) made = MakeOne(full);  // the root alone
  return made;
}

}  // namespace mavrelon::port
