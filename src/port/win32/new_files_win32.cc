#include "port/win32/new_files.h"

#include <aclapi.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "port/win32/seamed_calls.h"

namespace mavrelon::port {
namespace {

std::wstring HexDigits(std::uint32_t value) {
  wchar_t digits[9];
  for (int i = 7; i >= 0; --i, value >>= 4) digits[i] = L"0123456789ABCDEF"[value & 15];
  digits[8] = L'\0';
  return digits;
}

bool IsHexDigits(const std::wstring& text, std::size_t from, std::size_t count) {
  if (text.size() < from + count) return false;
  for (std::size_t i = from; i < from + count; ++i) {
    const wchar_t c = text[i];
    if (!((c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'F'))) return false;
  }
  return true;
}

// Whether sid is the token's user or the owner it gives the files it makes
// (an elevated administrator's: the Administrators group).
bool IsOwnerOfOurFiles(PSID sid, HANDLE token) {
  for (const TOKEN_INFORMATION_CLASS kind : {TokenUser, TokenOwner}) {
    DWORD size = 0;
    ::GetTokenInformation(token, kind, nullptr, 0, &size);
    if (size == 0) continue;
    auto storage = std::make_unique<std::max_align_t[]>(size / sizeof(std::max_align_t) + 1);
    if (!::GetTokenInformation(token, kind, storage.get(), size, &size)) continue;
    const PSID ours = kind == TokenUser ? reinterpret_cast<TOKEN_USER*>(storage.get())->User.Sid
                                        : reinterpret_cast<TOKEN_OWNER*>(storage.get())->Owner;
    if (::EqualSid(sid, ours)) return true;
  }
  return false;
}

bool OwnedByUs(HANDLE file) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                        nullptr, &descriptor) != ERROR_SUCCESS)
    return false;
  const struct Freed {
    PSECURITY_DESCRIPTOR descriptor;
    ~Freed() { ::LocalFree(descriptor); }
  } freed{descriptor};
  ClosedAtEnd token{nullptr};
  return ::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token.handle) &&
         IsOwnerOfOurFiles(owner, token.handle);
}

}  // namespace

std::wstring NewFilePrefix(const std::wstring& target) {
  const std::size_t slash = target.find_last_of(L"\\/");
  std::wstring name = target.substr(slash == std::wstring::npos ? 0 : slash + 1);
  if (!name.empty()) ::CharUpperBuffW(name.data(), static_cast<DWORD>(name.size()));
  std::uint32_t hash = 2166136261u;  // FNV-1a over the UTF-16 units
  for (const wchar_t unit : name) hash = (hash ^ static_cast<std::uint16_t>(unit)) * 16777619u;
  return L"rpl" + HexDigits(hash);
}

std::wstring AsidePrefix() { return L"rpl"; }

std::wstring DrawnName(const std::wstring& prefix) {
  static std::atomic<unsigned> counter{0};
  LARGE_INTEGER now;
  ::QueryPerformanceCounter(&now);
  const unsigned value = (::GetCurrentProcessId() * 2654435761u) ^
                         static_cast<unsigned>(now.QuadPart) ^ (counter.fetch_add(1) * 40503u);
  return prefix + HexDigits(value) + L".tmp";
}

bool SetDeletePending(HANDLE file, bool pending) {
  FILE_DISPOSITION_INFO info{};
  info.DeleteFile = pending ? TRUE : FALSE;
  return seamed::SetFileInformationByHandle(file, FileDispositionInfo, &info, sizeof info) != 0;
}

void RemoveLeftovers(const std::wstring& folder, const std::wstring& prefix) {
  WIN32_FIND_DATAW found;
  HANDLE search = ::FindFirstFileExW((folder + prefix + L"*.tmp").c_str(), FindExInfoBasic, &found,
                                     FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return;
  const struct Ended {
    HANDLE search;
    ~Ended() { ::FindClose(search); }
  } ended{search};
  do {
    const std::wstring name = found.cFileName;
    if (name.size() != prefix.size() + 12 || name.compare(0, prefix.size(), prefix) != 0 ||
        !IsHexDigits(name, prefix.size(), 8) || name.compare(prefix.size() + 8, 4, L".tmp") != 0)
      continue;
    const ClosedAtEnd file{
        seamed::CreateFileW((folder + name).c_str(), DELETE | READ_CONTROL | FILE_READ_ATTRIBUTES,
                            0, nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr)};
    if (file.handle == INVALID_HANDLE_VALUE) continue;
    BY_HANDLE_FILE_INFORMATION info;
    if (::GetFileType(file.handle) == FILE_TYPE_DISK &&
        seamed::GetFileInformationByHandle(file.handle, &info) && info.nNumberOfLinks == 1 &&
        !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT |
                                   FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_READONLY)) &&
        OwnedByUs(file.handle))
      SetDeletePending(file.handle, true);
  } while (::FindNextFileW(search, &found));
}

}  // namespace mavrelon::port
