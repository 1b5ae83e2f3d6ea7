/*
 * Ends the process when a checked property fails, and gives the fuzz targets one scratch folder
 * with plain file writing, reading and listing. The first ScratchFolder call makes the folder and
 * later calls share it. Failing to make it or to write a file also ends in Fail, while ReadFile
 * leaves a file it cannot open to its caller.
 */
#include "fuzz_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>

namespace fuzz {

namespace fs = std::filesystem;

void Fail(const char* condition, const char* file, int line, const std::string& detail) {
  std::fprintf(stderr, "\n%s:%d: property does not hold: %s\n", file, line, condition);
  if (!detail.empty()) std::fprintf(stderr, "%s\n", detail.c_str());
  std::fflush(stderr);
  // No static destructor runs on abort, so the scratch folder stays behind after a failure.
  std::abort();
}

namespace {

struct Folder {
  Folder() {
    std::random_device seed;
    // create_directory gives false for a name that already exists, so only a folder newly made
    // here is taken.
    for (int attempt = 0; attempt < 100 && path.empty(); ++attempt) {
      fs::path candidate = fs::temp_directory_path() / ("mavrelon-fuzz-" + std::to_string(seed()));
      std::error_code error;
      if (fs::create_directory(candidate, error)) path = candidate;
    }
    if (path.empty()) Fail("a scratch folder", __FILE__, __LINE__, "cannot make one");
  }
  ~Folder() {
    std::error_code error;
    fs::remove_all(path, error);
  }
  fs::path path;
};

}  // namespace

const fs::path& ScratchFolder() {
  static const Folder folder;
  return folder.path;
}

std::wstring WidePath(const fs::path& path) {
  const std::string narrow = path.string();
  return std::wstring(narrow.begin(), narrow.end());
}

void WriteFile(const fs::path& path, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out) Fail("the input written", __FILE__, __LINE__, path.string());
}

bool ReadFile(const fs::path& path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

std::vector<std::string> Entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  // Directory iteration has no specified order; sorting lets callers compare two listings with ==.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace fuzz
