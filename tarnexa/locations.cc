#include "tarnexa/locations.h"

#include <cstdint>
#include <cwchar>

#include "tarnexa/platform.h"

namespace tarnexa {
namespace {

std::wstring JoinPath(const std::wstring& directory, const std::wstring& name) {
  // ParentDirectory gives an empty folder for a bare name; a separator put before the name would
  // move the file to the root.
  if (directory.empty()) return name;
  if (platform::IsSeparator(directory.back())) return directory + name;
  return directory + platform::PreferredSeparator() + name;
}

bool QuorvaneFile(const wchar_t* name, std::wstring* path) {
  std::wstring config;
  if (!platform::UserConfigDirectory(&config)) return false;
  *path = JoinPath(JoinPath(config, L"quorvane"), name);
  return true;
}

}  // namespace

// A variable that is set but empty names no file: no location, never the
// default, which is another file than the one meant.
bool StorePath(std::wstring* path) {
  if (platform::GetEnvironment(L"TARNEXA_STORE", path)) return !path->empty();
  return QuorvaneFile(L"settings.json", path);
}

bool StoreIsAtDefaultLocation() {
  std::wstring value;
  return !platform::GetEnvironment(L"TARNEXA_STORE", &value);
}

std::wstring LockPathFor(const std::wstring& store_path) {
  std::wstring resolved;
  // When the path cannot be resolved, the lock is named after the path as given.
  return (platform::ResolveFilePath(store_path, &resolved) ? resolved : store_path) + L".lock";
}

bool DefaultDatabasePath(std::wstring* path) { return QuorvaneFile(L"wan_cache.db", path); }

bool IsValidIdentity(const wchar_t* identity) {
  if (identity == nullptr || *identity == 0) return false;
  for (const wchar_t* p = identity; *p != 0; ++p) {
    const auto c = static_cast<std::uint32_t>(*p);
    if (c < 0x20 || c == 0x7F || c == 0x85 || c == 0x2028 || c == 0x2029) return false;
    if (std::wcschr(L"/\\:*?\"<>|", *p) != nullptr) return false;
  }
  return std::wcsstr(identity, L"..") == nullptr;
}

bool LogPath(const wchar_t* identity, std::wstring* path) {
  // Tested before TARNEXA_LOG is read, so a bad identity fails even when the variable names the
  // file.
  if (!IsValidIdentity(identity)) return false;
  if (platform::GetEnvironment(L"TARNEXA_LOG", path)) return !path->empty();
  std::wstring store;
  if (!StorePath(&store)) return false;
  *path = JoinPath(ParentDirectory(store), std::wstring(identity) + L".log");
  return true;
}

bool LogIsAtDefaultLocation() {
  std::wstring value;
  return !platform::GetEnvironment(L"TARNEXA_LOG", &value) && StoreIsAtDefaultLocation();
}

std::wstring ParentDirectory(const std::wstring& path) {
  std::size_t end = path.size();
  while (end > 0 && !platform::IsSeparator(path[end - 1])) --end;
  if (end == 0) return std::wstring();
  // Runs of separators count as one: "/a//b" starts with last at 3, steps back to 2 and gives
  // "/a".
  std::size_t last = end - 1;  // the separator before the name
  while (last > 0 && platform::IsSeparator(path[last - 1])) --last;
  // "/name" and "C:\name" keep their root.
  if (last == 0 || path[last - 1] == L':') return path.substr(0, last + 1);
  return path.substr(0, last);
}

}  // namespace tarnexa
