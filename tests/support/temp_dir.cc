/*
 * Gives a test its own randomly named folder under the system's temporary directory and deletes it
 * with the object. The destructor notes leftover replacement files while they still exist, then
 * widens permissions, then removes the tree. Its permission and removal calls take an error code,
 * so a failed clean-up does not throw.
 */
#include "temp_dir.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>
#include <system_error>

namespace testing_support {

TempDir::TempDir() {
  std::random_device seed;
  // The clock is mixed in so that runs differ even where random_device repeats its values.
  std::mt19937_64 random(seed() ^ static_cast<unsigned long long>(
                                      std::chrono::steady_clock::now().time_since_epoch().count()));
  const auto base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = base / ("mavrelon-test-" + std::to_string(random()));
    std::error_code error;
    // The result is false for a name that already exists as well as on an error, so both lead to
    // another random name. Only a folder made by this call is adopted.
    if (std::filesystem::create_directory(candidate, error)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary folder");
}

namespace {

// A replacement's new file (rpl*.tmp) or Wine's ReplaceFileW's (rf*.tmp)
// that a test left: named in the file that MAVRELON_LEFTOVERS names, for the
// Windows leg to check once every test has run.
void NoteLeftovers(const std::filesystem::path& folder) {
  const char* log = std::getenv("MAVRELON_LEFTOVERS");
  if (log == nullptr || *log == 0) return;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    const std::string name = it->path().filename().string();
    const bool ours = name.rfind("rpl", 0) == 0 || name.rfind("rf", 0) == 0;
    // rpl1.tmp is noted, rpl1.txt is not. The size test comes first because a shorter name, such
    // as rf, would make size() - 4 wrap around.
    if (ours && name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0)
      std::ofstream(log, std::ios::app) << it->path().string() << '\n';
  }
}

}  // namespace

TempDir::~TempDir() {
  NoteLeftovers(path_);
  std::error_code error;
  // Tests may leave read-only folders behind; make them removable first.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    // A folder gets its permissions before the increment steps into it, so one without read access
    // can still be opened.
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, error);
  }
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, error);
  std::filesystem::remove_all(path_, error);
}

std::vector<std::string> TempDir::Entries() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_))
    names.push_back(entry.path().filename().string());
  // Directory iteration has no specified order, so sorting lets callers compare with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace testing_support
