#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "port/port.h"
#include "tarnexa/platform.h"

namespace tarnexa::platform {
namespace {

// An empty value counts as unset here, unlike in GetEnvironment, so that the next source is tried.
bool NarrowEnvironment(const char* name, std::string* value) {
  const char* raw = std::getenv(name);
  if (raw == nullptr || *raw == '\0') return false;
  value->assign(raw);
  return true;
}

// The home folder from the user database, for a process started without HOME.
bool HomeFromUserDatabase(std::string* home) {
  // sysconf gives -1 when it knows no limit; the fixed size serves then.
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  struct passwd entry;
  struct passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
      found == nullptr || found->pw_dir == nullptr || *found->pw_dir == '\0')
    return false;
  // pw_dir points into buffer, so the text is copied before buffer goes.
  home->assign(found->pw_dir);
  return true;
}

}  // namespace

bool GetEnvironment(const wchar_t* name, std::wstring* value) {
  std::string narrow_name;
  if (!mavrelon::port::ExactNarrowPath(name, &narrow_name)) return false;
  const char* raw = std::getenv(narrow_name.c_str());
  if (raw == nullptr) return false;
  if (!mavrelon::port::ExactWidePath(raw, value)) value->clear();
  return true;
}

bool UserConfigDirectory(std::wstring* directory) {
  std::string narrow;
  if (NarrowEnvironment("XDG_CONFIG_HOME", &narrow) && narrow[0] == '/')
    return mavrelon::port::ExactWidePath(narrow, directory);
  if (!NarrowEnvironment("HOME", &narrow) && !HomeFromUserDatabase(&narrow)) return false;
  while (narrow.size() > 1 && narrow.back() == '/') narrow.pop_back();
  if (narrow == "/") narrow.clear();
  return mavrelon::port::ExactWidePath(narrow + "/.config", directory);
}

wchar_t PreferredSeparator() { return L'/'; }

bool IsSeparator(wchar_t c) { return c == L'/'; }

const char* LineEnd() { return "\n"; }

}  // namespace tarnexa::platform
