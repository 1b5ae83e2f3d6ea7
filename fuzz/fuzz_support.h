// What the fuzz targets share: property checks that end the run as a crash
// does, and a scratch folder for the files they hand to the module.
#ifndef MAVRELON_FUZZ_FUZZ_SUPPORT_H_
#define MAVRELON_FUZZ_FUZZ_SUPPORT_H_

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace fuzz {

// A property that does not hold is a finding: it is reported and the process
// aborts, so that libFuzzer keeps the input as it keeps a crash.
[[noreturn]] void Fail(const char* condition, const char* file, int line,
                       const std::string& detail);

#define FUZZ_CHECK(condition) FUZZ_CHECK_MSG(condition, std::string())
#define FUZZ_CHECK_MSG(condition, detail)                                   \
  do {                                                                      \
    if (!(condition)) ::fuzz::Fail(#condition, __FILE__, __LINE__, detail); \
  } while (false)

// A folder of the process's own below the system's temporary folder, made on
// first use and removed when the process exits normally.
const std::filesystem::path& ScratchFolder();

// The wide form of a path below the scratch folder (whose names are ASCII).
std::wstring WidePath(const std::filesystem::path& path);

void WriteFile(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size);
// False when the file cannot be opened (it is missing, say).
bool ReadFile(const std::filesystem::path& path, std::string* bytes);

// Names in the folder, sorted.
std::vector<std::string> Entries(const std::filesystem::path& folder);

}  // namespace fuzz

#endif  // MAVRELON_FUZZ_FUZZ_SUPPORT_H_
