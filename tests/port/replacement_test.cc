// The replacement's rules that hold on every platform.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "files.h"
#include "port/port.h"
#include "temp_dir.h"

namespace mavrelon::port {
namespace {

namespace fs = std::filesystem;
using testing_support::OpenForReading;
using testing_support::ReadBytes;
using testing_support::TempDir;
using testing_support::WidePath;
using testing_support::WriteBytes;

// The && lets Commit run only after fputs has succeeded, so false stands for a failed write as
// well as a refused commit.
bool WriteAndCommit(Replacement& replacement, const char* text) {
  return std::fputs(text, replacement.stream()) >= 0 && replacement.Commit();
}

// googletest constructs the fixture anew for each test, so dir_ is not shared between tests.
// Nothing here creates the target; a test that needs an old file writes it first.
class ReplacementTest : public ::testing::Test {
 protected:
  fs::path Target() const { return dir_ / "host.xml"; }
  std::wstring WideTarget() const { return WidePath(Target()); }

  TempDir dir_;
};

TEST_F(ReplacementTest, ReplacesTheWholeFileAndCommitsOnce) {
  // The old text is longer than the new one on purpose: written in place without truncation, the
  // file would read "new old old".
  WriteBytes(Target(), "old old old");
  auto replacement = Replacement::Create(WideTarget().c_str(), Replacement::Mode::kBinary);
  ASSERT_NE(replacement, nullptr);
  ASSERT_TRUE(WriteAndCommit(*replacement, "new"));
  EXPECT_FALSE(replacement->Commit()) << "a second commit";
  EXPECT_EQ(ReadBytes(Target()), "new");
  EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"host.xml"});
}

TEST_F(ReplacementTest, AnUncommittedReplacementLeavesNothing) {
  WriteBytes(Target(), "old");
  {
    // The inner scope destroys the replacement without a commit, so the checks below see what its
    // destruction leaves.
    auto replacement = Replacement::Create(WideTarget().c_str());
    ASSERT_NE(replacement, nullptr);
    std::fputs("new", replacement->stream());
  }
  EXPECT_EQ(ReadBytes(Target()), "old");
  EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"host.xml"});
}

// What the name denotes at the commit must be what was opened: otherwise
// nothing is written and the new file is gone.
TEST_F(ReplacementTest, CommitRefusesWhenTheNameNoLongerDenotesTheOpenedFile) {
  struct Case {
    const char* label;
    bool existed;
    void (*change)(const fs::path& target);
    const char* left;  // the target's content afterwards; null: no file
  } cases[] = {
      {"another file renamed over it", true,
       [](const fs::path& target) {
         // Writing into the target itself would keep the same file under the name. A second file
         // renamed over it changes which file the name denotes.
         WriteBytes(target.string() + ".other", "other");
         fs::rename(target.string() + ".other", target);
       },
       "other"},
      {"removed", true, [](const fs::path& target) { fs::remove(target); }, nullptr},
      {"a file appeared where none was", false,
       [](const fs::path& target) { WriteBytes(target, "appeared"); }, "appeared"},
      {"a folder appeared where none was", false,
       [](const fs::path& target) { fs::create_directory(target); }, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A folder for each case, because a change can leave a file, a folder or nothing under the
    // name, which would upset the next case's starting state.
    TempDir dir;
    const fs::path target = dir / "host.xml";
    if (c.existed) WriteBytes(target, "old");
    OpenedFile opened(WidePath(target).c_str());
    EXPECT_EQ(opened.state(), c.existed ? PathState::kFile : PathState::kMissing);
    if (std::FILE* read = opened.ReleaseStream()) std::fclose(read);  // read, as a load does
    auto replacement = Replacement::Create(opened);
    ASSERT_NE(replacement, nullptr);
    // The change comes after Create has succeeded, so only the commit is left to notice it.
    c.change(target);
    EXPECT_FALSE(WriteAndCommit(*replacement, "new"));
    if (c.left != nullptr) {
      EXPECT_EQ(ReadBytes(target), c.left);
    }
    std::vector<std::string> expected;
    // Taken from the disk because a null left covers two outcomes: after "removed" the list is
    // empty, while a folder under the name exists and is still listed as host.xml.
    if (fs::exists(target)) expected.emplace_back("host.xml");
    EXPECT_EQ(dir.Entries(), expected) << "the new file was left";
  }
}

TEST_F(ReplacementTest, TheOpenedFileIsReplacedAndANewOneMade) {
  WriteBytes(Target(), "old");
  OpenedFile opened(WideTarget().c_str());
  ASSERT_EQ(opened.state(), PathState::kFile);
  ASSERT_NE(opened.stream(), nullptr);
  // Four zeroed bytes with at most three read keep a terminator for EXPECT_STREQ.
  char bytes[4] = {};
  EXPECT_EQ(std::fread(bytes, 1, 3, opened.stream()), 3u);
  EXPECT_STREQ(bytes, "old");
  // Here opened still holds its stream during the commit, unlike the refusal cases, which close it
  // first.
  auto replacement = Replacement::Create(opened, Replacement::Mode::kBinary);
  ASSERT_NE(replacement, nullptr);
  EXPECT_TRUE(WriteAndCommit(*replacement, "new"));
  EXPECT_EQ(ReadBytes(Target()), "new");

  const OpenedFile missing(WidePath(dir_ / "new.xml").c_str());
  ASSERT_EQ(missing.state(), PathState::kMissing);
  EXPECT_EQ(missing.stream(), nullptr);
  // The assignment destroys the first replacement, which has already committed, so its result
  // stays in place.
  replacement = Replacement::Create(missing, Replacement::Mode::kBinary);
  ASSERT_NE(replacement, nullptr);
  EXPECT_TRUE(WriteAndCommit(*replacement, "made"));
  EXPECT_EQ(ReadBytes(dir_ / "new.xml"), "made");
}

TEST_F(ReplacementTest, AFolderIsRefusedAtCreation) {
  fs::create_directory(Target());
  EXPECT_EQ(OpenedFile(WideTarget().c_str()).state(), PathState::kOther);
  EXPECT_EQ(Replacement::Create(WideTarget().c_str()), nullptr);
  EXPECT_EQ(OpenForReading(WideTarget().c_str()), nullptr);
  EXPECT_EQ(Replacement::Create(OpenedFile()), nullptr);
  // The cast gives the null a path's type, which selects the overload taking a path over the one
  // taking an OpenedFile.
  EXPECT_EQ(Replacement::Create(static_cast<const wchar_t*>(nullptr)), nullptr);
}

}  // namespace
}  // namespace mavrelon::port
