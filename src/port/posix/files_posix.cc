#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "port/port.h"
#include "port/posix/narrow_path.h"

namespace mavrelon::port {

void SetLastErrorValue(std::uint32_t value) { errno = static_cast<int>(value); }

std::uint32_t LastErrorValue() { return static_cast<std::uint32_t>(errno); }

std::FILE* OpenForReading(const wchar_t* path) {
  std::string narrow;
  if (!ExactNarrowPath(path, &narrow)) return nullptr;
  return std::fopen(narrow.c_str(), "rb");
}

PathState StatPath(const wchar_t* path) {
  std::string narrow;
  if (!ExactNarrowPath(path, &narrow)) return PathState::kUnreachable;
  struct stat info;
  if (::stat(narrow.c_str(), &info) != 0)
    return errno == ENOENT || errno == ENOTDIR ? PathState::kMissing : PathState::kUnreachable;
  return S_ISREG(info.st_mode) ? PathState::kFile : PathState::kOther;
}

}  // namespace mavrelon::port
