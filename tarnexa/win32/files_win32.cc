#include <windows.h>

#include <atomic>
#include <vector>

#include "tarnexa/platform.h"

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

// Where the components of path start: after "C:\", "\\server\share\" or
// "\\?\C:\", so that those prefixes are never made as folders.
std::size_t FirstComponent(const std::wstring& path) {
  std::size_t i = 0;
  if (path.compare(0, 4, L"\\\\?\\") == 0) i = 4;
  if (i + 1 < path.size() && path[i + 1] == L':') return i + 2;
  if (i == 0 && path.size() > 1 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    std::size_t server = path.find_first_of(L"\\/", 2);
    if (server == std::wstring::npos) return path.size();
    std::size_t share = path.find_first_of(L"\\/", server + 1);
    return share == std::wstring::npos ? path.size() : share;
  }
  return i;
}

bool IsDirectory(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring TempName(const std::wstring& target) {
  static std::atomic<unsigned> counter{0};
  return target + L"." + std::to_wstring(::GetCurrentProcessId()) + L"." +
         std::to_wstring(counter.fetch_add(1)) + L"." + std::to_wstring(::GetTickCount64()) +
         L".tmp";
}

}  // namespace

bool CreateDirectories(const std::wstring& directory) {
  if (directory.empty()) return false;
  // The root (a drive, a share) is never made; the first folder follows it.
  for (std::size_t i = FirstComponent(directory) + 1; i <= directory.size(); ++i) {
    if (i < directory.size() && !IsSeparator(directory[i])) continue;
    const std::wstring prefix = directory.substr(0, i);
    if (prefix.empty() || IsSeparator(prefix.back())) continue;
    if (!::CreateDirectoryW(prefix.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS &&
        !IsDirectory(prefix))
      return false;
  }
  return IsDirectory(directory);
}

ReadResult ReadWholeFile(const std::wstring& path, std::string* content) {
  // Sharing deletion lets a writer rename over the file while it is read.
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ReadResult::kMissing
                                                                          : ReadResult::kFailed;
  }
  content->clear();
  bool ok = true;
  char buffer[16384];
  for (;;) {
    DWORD read = 0;
    if (!::ReadFile(file, buffer, sizeof buffer, &read, nullptr)) {
      ok = false;
      break;
    }
    if (read == 0) break;
    content->append(buffer, read);
  }
  ::CloseHandle(file);
  return ok ? ReadResult::kRead : ReadResult::kFailed;
}

// A reader that has the store open makes the move fail for a moment; a few
// short waits ride that out.
bool MoveOver(const std::wstring& from, const std::wstring& to) {
  for (int attempt = 0;; ++attempt) {
    if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return true;
    const DWORD error = ::GetLastError();
    if (attempt == 9 || (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION))
      return false;
    ::Sleep(10 * (attempt + 1));
  }
}

bool ReplaceWholeFile(const std::wstring& path, const std::string& content) {
  // MoveFileEx replaces a symbolic link itself; write where it points.
  std::wstring target = path;
  HANDLE existing = ::CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (existing != INVALID_HANDLE_VALUE) {
    std::vector<wchar_t> final_path(32768);
    const DWORD length = ::GetFinalPathNameByHandleW(existing, final_path.data(),
                                                     static_cast<DWORD>(final_path.size()), 0);
    ::CloseHandle(existing);
    if (length > 0 && length < final_path.size()) target.assign(final_path.data(), length);
  }
  const std::wstring temp = TempName(target);
  HANDLE file = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool ok = WriteAll(file, content) && ::FlushFileBuffers(file);
  ok = ::CloseHandle(file) && ok;
  ok = ok && MoveOver(temp, target);
  if (!ok) ::DeleteFileW(temp.c_str());
  return ok;
}

bool AppendToFile(const std::wstring& path, const std::string& bytes) {
  // Append-only access: the system puts every write at the end of the file.
  HANDLE file = ::CreateFileW(path.c_str(), FILE_APPEND_DATA, kShareAll, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool written = WriteAll(file, bytes);
  return ::CloseHandle(file) && written;
}

}  // namespace tarnexa::platform
