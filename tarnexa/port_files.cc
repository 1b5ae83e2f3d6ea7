// The host library's file operations that are the same on both platforms:
// the platform layer's.
#include <cstdio>

#include "port/port.h"
#include "tarnexa/platform.h"

namespace tarnexa::platform {

// Readers of the store take no lock: they must never find it missing while a
// writer swaps it. A new store is its user's alone, as the folders made for
// it are (POSIX; Windows gives it the security that its folder passes on).
bool ReplaceWholeFile(const std::wstring& path, const std::string& content) {
  using mavrelon::port::Replacement;
  const auto replacement =
      Replacement::Create(path.c_str(), Replacement::Mode::kBinary,
                          Replacement::NewFile::kOwnerOnly, Replacement::Swap::kNoGap);
  if (!replacement) return false;
  if (!content.empty() &&
      std::fwrite(content.data(), 1, content.size(), replacement->stream()) != content.size())
    return false;
  return replacement->Commit();
}

bool ResolveFilePath(const std::wstring& path, std::wstring* resolved) {
  // A zero inside would cut the name short: another file.
  return path.find(L'\0') == std::wstring::npos &&
         mavrelon::port::ResolvedPath(path.c_str(), resolved);
}

}  // namespace tarnexa::platform
