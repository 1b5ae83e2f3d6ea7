// A companion appended to and removed by the platform layer: the file that is
// written or removed is the one that was checked, whatever is put at its name
// in between, and every step is one of the layer's operations, which the
// fault seam fails in turn.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "files.h"
#include "port/fault_seam.h"
#include "port/port.h"
#include "temp_dir.h"

namespace mavrelon::port {
namespace {

namespace fs = std::filesystem;
namespace seam = fault_seam;
namespace ts = testing_support;

// Each file of a folder and its bytes.
using Folder = std::map<std::string, std::string>;

Folder Contents(const fs::path& folder) {
  Folder contents;
  for (const auto& entry : fs::directory_iterator(folder))
    contents[entry.path().filename().string()] = ts::ReadBytes(entry.path());
  return contents;
}

// "settings.json", the principal, beside its companions.
class Companion : public ::testing::Test {
 protected:
  void SetUp() override { ts::WriteBytes(dir_ / "settings.json", "{}"); }

  std::wstring Path(const std::string& name) const { return ts::WidePath(dir_ / name); }
  OpenedFile Principal() const { return OpenedFile(Path("settings.json").c_str()); }
  AppendedFile OpenToAppend(const std::string& name) const {
    return OpenCompanionToAppend(Path(name).c_str(), Principal());
  }
  bool Append(const std::string& name, const std::string& bytes) const {
    AppendedFile file = OpenToAppend(name);
    return file.is_open() && file.Append(bytes) && file.Close();
  }

  ts::TempDir dir_;
};

TEST_F(Companion, AnAppendMakesAMissingFileAndWritesAtTheEnd) {
  EXPECT_TRUE(Append("own.log", "one\n"));
  EXPECT_TRUE(Append("own.log", "two\n"));
  EXPECT_EQ(ts::ReadBytes(dir_ / "own.log"), "one\ntwo\n");

  // Two writers at once: each line goes to the end as it is then, never over
  // the other's.
  AppendedFile first = OpenToAppend("own.log");
  AppendedFile second = OpenToAppend("own.log");
  ASSERT_TRUE(first.is_open());
  ASSERT_TRUE(second.is_open());
  EXPECT_TRUE(first.Append("a\n"));
  EXPECT_TRUE(second.Append("b\n"));
  EXPECT_TRUE(first.Append("c\n"));
  EXPECT_TRUE(first.Close());
  EXPECT_TRUE(second.Close());
  EXPECT_EQ(ts::ReadBytes(dir_ / "own.log"), "one\ntwo\na\nb\nc\n");

  // Moved from, a file is no longer open there; closed, it takes nothing.
  AppendedFile moved = OpenToAppend("own.log");
  AppendedFile taken = std::move(moved);
  EXPECT_FALSE(moved.is_open());  // NOLINT(bugprone-use-after-move): moved from on purpose
  EXPECT_FALSE(moved.Append("lost\n"));
  EXPECT_TRUE(taken.Append("d\n"));
  EXPECT_TRUE(taken.Close());
  EXPECT_FALSE(taken.Close());
  EXPECT_FALSE(taken.Append("lost\n"));
  EXPECT_EQ(ts::ReadBytes(dir_ / "own.log"), "one\ntwo\na\nb\nc\nd\n");
}

TEST_F(Companion, AFolderIsNotAppendedTo) {
  fs::create_directory(dir_ / "folder.log");
  EXPECT_FALSE(OpenToAppend("folder.log").is_open());
  EXPECT_TRUE(fs::is_directory(dir_ / "folder.log"));
  EXPECT_TRUE(fs::is_empty(dir_ / "folder.log"));
}

// What happens at the companion's name between the check (OpenCompanion)
// and the removal: only the file that was checked is ever removed.
TEST_F(Companion, TheRemovalTakesOnlyTheFileThatWasChecked) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& companion)> meanwhile;
    bool removed;
    Folder left;
  } cases[] = {
      {"nothing", [](const fs::path&) {}, true, {}},
      {"removed by another", [](const fs::path& at) { fs::remove(at); }, true, {}},
      {"another file renamed over it",
       [](const fs::path& at) {
         ts::WriteBytes(at.string() + ".new", "another's");
         fs::rename(at.string() + ".new", at);
       },
       false,
       {{"settings.json.undo", "another's"}}},
      {"moved aside and another made",
       [](const fs::path& at) {
         fs::rename(at, at.string() + ".aside");
         ts::WriteBytes(at, "another's");
       },
       false,
       {{"settings.json.undo", "another's"}, {"settings.json.undo.aside", "backup"}}},
      {"moved aside",
       [](const fs::path& at) { fs::rename(at, at.string() + ".aside"); },
       true,
       {{"settings.json.undo.aside", "backup"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = dir_ / c.name;
    fs::create_directory(folder);
    ts::WriteBytes(folder / "settings.json", "{}");
    ts::WriteBytes(folder / "settings.json.undo", "backup");
    const OpenedFile principal(ts::WidePath(folder / "settings.json").c_str());
    OpenedFile companion =
        OpenCompanion(ts::WidePath(folder / "settings.json.undo").c_str(), principal);
    ASSERT_EQ(companion.state(), PathState::kFile);
    // On Windows a name held open is not renamed over.
    if (std::FILE* stream = companion.ReleaseStream()) std::fclose(stream);
    c.meanwhile(folder / "settings.json.undo");
    EXPECT_EQ(RemoveCompanion(std::move(companion)), c.removed);
    Folder left = c.left;
    left["settings.json"] = "{}";
    EXPECT_EQ(Contents(folder), left);
  }
}

// A companion found missing, or not found at all, removes nothing: a file
// that appeared since is another's.
TEST_F(Companion, NothingFoundRemovesNothing) {
  OpenedFile missing = OpenCompanion(Path("settings.json.undo").c_str(), Principal());
  ASSERT_EQ(missing.state(), PathState::kMissing);
  ts::WriteBytes(dir_ / "settings.json.undo", "appeared");
  EXPECT_TRUE(RemoveCompanion(std::move(missing)));
  EXPECT_EQ(ts::ReadBytes(dir_ / "settings.json.undo"), "appeared");

  SetLastErrorValue(0);
  EXPECT_FALSE(RemoveCompanion(OpenedFile()));
  EXPECT_NE(LastErrorValue(), 0u);
  EXPECT_EQ(ts::ReadBytes(dir_ / "settings.json.undo"), "appeared");
}

// Each operation of an append fails in turn, to an existing companion and
// to a new one: the append then says it failed, and the file holds what it
// held, or that and a part of the line when the write was cut short.
TEST_F(Companion, EveryStepOfAnAppendMeetsTheFaultSeam) {
  const std::string line = "a line of the log\n";
  for (const bool exists : {true, false}) {
    SCOPED_TRACE(exists ? "existing" : "new");
    const std::string before = exists ? "old\n" : "";
    bool cut_short = false;
    unsigned long nth = 1;
    for (; nth <= 200; ++nth) {
      fs::remove(dir_ / "own.log");
      if (exists) ts::WriteBytes(dir_ / "own.log", before);
      const OpenedFile principal = Principal();
      seam::Arm(nth, seam::Fault::kShortWrite);
      AppendedFile file = OpenCompanionToAppend(Path("own.log").c_str(), principal);
      const bool appended = file.is_open() && file.Append(line);
      seam::Disarm();
      file.Close();
      const std::string now = fs::exists(dir_ / "own.log") ? ts::ReadBytes(dir_ / "own.log") : "";
      if (!seam::Reached()) {
        EXPECT_TRUE(appended);
        EXPECT_EQ(now, before + line);
        break;
      }
      // A failure of the check's own read-open leaves a file to append to.
      if (appended) {
        EXPECT_EQ(now, before + line) << "operation " << nth;
        continue;
      }
      ASSERT_EQ(now.compare(0, before.size(), before), 0) << "operation " << nth;
      const std::string part = now.substr(before.size());
      EXPECT_EQ(line.compare(0, part.size(), part), 0) << "operation " << nth;
      EXPECT_LT(part.size(), line.size()) << "operation " << nth;
      if (!part.empty()) cut_short = true;
    }
    EXPECT_LT(nth, 200u) << "the append never ran whole";
    EXPECT_TRUE(cut_short) << "no write was cut short";
  }
}

// Each operation of a removal fails in turn: the removal says it removed
// the companion exactly when it is gone.
TEST_F(Companion, EveryStepOfARemovalMeetsTheFaultSeam) {
  unsigned long nth = 1;
  for (; nth <= 200; ++nth) {
    ts::WriteBytes(dir_ / "settings.json.undo", "backup");
    const OpenedFile principal = Principal();
    seam::Arm(nth, seam::Fault::kIoError);
    const bool removed =
        RemoveCompanion(OpenCompanion(Path("settings.json.undo").c_str(), principal));
    seam::Disarm();
    const bool gone = !fs::exists(dir_ / "settings.json.undo");
    if (!seam::Reached()) {
      EXPECT_TRUE(removed);
      EXPECT_TRUE(gone);
      break;
    }
    EXPECT_EQ(removed, gone) << "operation " << nth;
    if (!gone) {
      EXPECT_EQ(ts::ReadBytes(dir_ / "settings.json.undo"), "backup");
    }
  }
  EXPECT_LT(nth, 200u) << "the removal never ran whole";
  EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"settings.json"});
}

}  // namespace
}  // namespace mavrelon::port
