// A file's access list for the Windows tests, in SDDL, read and set exactly
// as given (the kernel's calls: no entries of the folder merged in).
#ifndef MAVRELON_TESTS_SUPPORT_WIN32_ACCESS_LIST_H_
#define MAVRELON_TESTS_SUPPORT_WIN32_ACCESS_LIST_H_

#include <windows.h>

#include <sddl.h>

#include <string>
#include <vector>

namespace testing_support {

// The process's user, as an SDDL SID; empty when it cannot be told.
inline std::wstring UserSid() {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  DWORD size = 0;
  ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<char> storage(size);
  std::wstring sid;
  wchar_t* text = nullptr;
  if (::GetTokenInformation(token, TokenUser, storage.data(), size, &size) &&
      ::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(storage.data())->User.Sid, &text)) {
    sid = text;
    ::LocalFree(text);
  }
  ::CloseHandle(token);
  return sid;
}

// The access list of the file or folder at path, its control flags
// (protected, inherited) included; "<...>" when it cannot be read.
inline std::string AccessList(const std::wstring& path) {
  HANDLE file = ::CreateFileW(path.c_str(), READ_CONTROL,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "<cannot open>";
  DWORD size = 0;
  ::GetKernelObjectSecurity(file, DACL_SECURITY_INFORMATION, nullptr, 0, &size);
  std::vector<char> descriptor(size);
  std::string list = "<cannot read>";
  wchar_t* text = nullptr;
  if (::GetKernelObjectSecurity(file, DACL_SECURITY_INFORMATION, descriptor.data(), size, &size) &&
      ::ConvertSecurityDescriptorToStringSecurityDescriptorW(
          descriptor.data(), SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr)) {
    list.clear();
    for (const wchar_t* c = text; *c != 0; ++c) list += *c < 0x80 ? static_cast<char>(*c) : '?';
    ::LocalFree(text);
  }
  ::CloseHandle(file);
  return list;
}

inline bool SetAccessList(const std::wstring& path, const std::wstring& sddl) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                              &descriptor, nullptr))
    return false;
  const bool set = ::SetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, descriptor) != 0;
  ::LocalFree(descriptor);
  return set;
}

// Lists narrower than what a folder passes on, for a file of this process's
// user: a protected one, one of inherited entries, and one of both kinds.
struct NarrowList {
  const char* label;
  std::wstring sddl;
};
inline std::vector<NarrowList> NarrowLists() {
  const std::wstring user = UserSid();
  return {
      {"protected", L"D:P(A;;FA;;;SY)(A;;FA;;;" + user + L")"},
      {"inheriting", L"D:AI(A;ID;FA;;;SY)(A;ID;FA;;;" + user + L")"},
      {"explicit and inherited", L"D:AI(A;;FA;;;" + user + L")(A;ID;FR;;;SY)"},
  };
}

}  // namespace testing_support

#endif  // MAVRELON_TESTS_SUPPORT_WIN32_ACCESS_LIST_H_
