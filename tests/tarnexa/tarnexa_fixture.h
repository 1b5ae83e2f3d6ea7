// A fresh folder per test with the library's variables pointing into it:
// the store at <dir>/quorvane/settings.json (its folder not yet made), the
// user's configuration folder at <dir>/config, no TARNEXA_LOG.
#ifndef TARNEXA_TESTS_TARNEXA_FIXTURE_H_
#define TARNEXA_TESTS_TARNEXA_FIXTURE_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "environment.h"
#include "files.h"
#include "tarnexa.h"
#include "temp_dir.h"

namespace tarnexa_test {

namespace fs = std::filesystem;

// A record's content, the path as a value; none for a null path.
struct Settings {
  std::uint32_t enabled = 0;
  std::optional<std::wstring> database_path;
  std::uint32_t protocols = 0;
  std::uint32_t max_disk_cache_size_mb = 0;

  bool operator==(const Settings& o) const {
    return enabled == o.enabled && database_path == o.database_path && protocols == o.protocols &&
           max_disk_cache_size_mb == o.max_disk_cache_size_mb;
  }
};

inline void PrintTo(const Settings& s, std::ostream* out) {
  *out << "{" << s.enabled << ", ";
  if (s.database_path)
    *out << ::testing::PrintToString(*s.database_path);
  else
    *out << "null";
  *out << ", " << s.protocols << ", " << s.max_disk_cache_size_mb << "}";
}

class TarnexaTest : public ::testing::Test {
 protected:
  TarnexaTest() {
    SetVariable("TARNEXA_STORE", StorePath());
    ClearVariable("TARNEXA_LOG");
    SetConfigHome(dir_ / "config");
  }
  ~TarnexaTest() override {
    ClearVariable("TARNEXA_STORE");
    ClearVariable("TARNEXA_LOG");
  }

  fs::path StoreFolder() const { return dir_ / "quorvane"; }
  fs::path StorePath() const { return StoreFolder() / "settings.json"; }
  std::wstring DefaultDatabasePath() const {
    return testing_support::WidePath(dir_ / "config" / "quorvane" / "wan_cache.db");
  }

  void WriteStore(const std::string& bytes) const {
    fs::create_directories(StoreFolder());
    testing_support::WriteBytes(StorePath(), bytes);
  }
  std::string StoreBytes() const { return testing_support::ReadBytes(StorePath()); }

  // cfg_get, the path copied out and released; none when the get failed.
  static std::optional<Settings> Get() {
    wan_acceleration_settings record{};
    if (!cfg_get_wan_acceleration_settings(&record)) return std::nullopt;
    Settings settings{record.enabled, std::nullopt, record.protocols,
                      record.max_disk_cache_size_mb};
    if (record.database_path != nullptr) settings.database_path = record.database_path;
    cfg_free_wan_acceleration_settings(&record);
    return settings;
  }

  static int Set(const Settings& settings) {
    std::wstring path = settings.database_path.value_or(L"");
    wan_acceleration_settings record{settings.enabled, settings.database_path ? &path[0] : nullptr,
                                     settings.protocols, settings.max_disk_cache_size_mb};
    return cfg_set_wan_acceleration_settings(&record);
  }

  testing_support::TempDir dir_;
};

}  // namespace tarnexa_test

#endif  // TARNEXA_TESTS_TARNEXA_FIXTURE_H_
