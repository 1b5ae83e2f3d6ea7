// A fresh folder per test with the library's variables pointing into it:
// the store at <dir>/quorvane/settings.json (its folder made, as a store that
// TARNEXA_STORE names is used only where its folder exists; the store not),
// the user's configuration folder at <dir>/config, no TARNEXA_LOG.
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
#include "settings_value.h"
#include "tarnexa.h"
#include "temp_dir.h"

namespace tarnexa_test {

namespace fs = std::filesystem;

using Settings = testing_support::SettingsValue;

class TarnexaTest : public ::testing::Test {
 protected:
  TarnexaTest() {
    SetVariable("TARNEXA_STORE", StorePath());
    ClearVariable("TARNEXA_LOG");
    SetConfigHome(dir_ / "config");
    fs::create_directory(StoreFolder());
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
