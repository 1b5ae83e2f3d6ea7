// What the sweeps of the stand-in host library's store share: its writes,
// and the store's folder as bytes.
#ifndef MAVRELON_TESTS_FAULTS_STORE_SWEEP_H_
#define MAVRELON_TESTS_FAULTS_STORE_SWEEP_H_

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "environment.h"
#include "files.h"
#include "tarnexa/store.h"
#include "temp_dir.h"

namespace faults {

struct StoreWrite {
  const char* name;
  bool (*run)();  // whether the write says it was made
};

// The stand-in's own read-modify-write, as its settings calls make it.
inline bool UpdateForeignKey() {
  return tarnexa::UpdateStore([](tarnexa::Json& document) {
    document["foreign"] = 2;
    return true;
  });
}

// The tool's writes: the store replaced, the one it replaced kept for undo.
// A store that holds the content already needs nothing done.
inline bool ReplaceKeepingBackup() {
  using Outcome = tarnexa::StoreTransaction::Outcome;
  std::wstring error;
  const std::unique_ptr<tarnexa::StoreTransaction> store = tarnexa::StoreTransaction::Begin(&error);
  return store != nullptr &&
         store->ReplaceKeepingBackup(std::string("{\"foreign\": 3}\n"), &error) != Outcome::kFailed;
}

// What an undo would put back now: nothing (no undo), no store file, or a
// store's bytes.
inline std::string WhatUndoPutsBack() {
  using Outcome = tarnexa::StoreTransaction::Outcome;
  std::wstring error;
  std::optional<std::string> restored;
  const std::unique_ptr<tarnexa::StoreTransaction> store = tarnexa::StoreTransaction::Begin(&error);
  if (store == nullptr || store->Undo(true, &restored, &error) != Outcome::kDone) return "(none)";
  return restored ? *restored : "(no store)";
}

inline void PrintTo(const StoreWrite& write, std::ostream* out) { *out << write.name; }

inline const StoreWrite kStoreWrites[] = {
    {"Update", UpdateForeignKey},
    {"ReplaceKeepingBackup", ReplaceKeepingBackup},
};

// Each file of the store's folder and its bytes, but the store's lock, which
// stays once made.
using Folder = std::map<std::string, std::string>;

class StoreSweepTest : public ::testing::Test {
 protected:
  StoreSweepTest() { tarnexa_test::SetVariable("TARNEXA_STORE", dir_ / "settings.json"); }
  ~StoreSweepTest() override { tarnexa_test::ClearVariable("TARNEXA_STORE"); }

  // The store as every run finds it: one with a key of someone else's, no
  // backup.
  void Prepare() const {
    std::filesystem::remove(dir_ / "settings.json.undo");
    testing_support::WriteBytes(dir_ / "settings.json", "{\"foreign\": 1}\n");
  }

  Folder Now() const {
    Folder folder;
    for (const std::string& name : dir_.Entries())
      if (name != "settings.json.lock") folder[name] = testing_support::ReadBytes(dir_ / name);
    return folder;
  }

  testing_support::TempDir dir_;
};

}  // namespace faults

#endif  // MAVRELON_TESTS_FAULTS_STORE_SWEEP_H_
