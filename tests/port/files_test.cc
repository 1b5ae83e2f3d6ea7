/*
 * Runs the port layer's path functions against real files, along with its last-error value. The
 * file tests each build their own TempDir, fill it with WriteBytes and turn names into wide
 * strings with WidePath, since the functions under test take those. Null and missing names go
 * through the same calls, so failure results are pinned down beside the successes.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "files.h"
#include "port/port.h"
#include "temp_dir.h"

namespace mavrelon::port {
namespace {

using testing_support::OpenForReading;
using testing_support::StatPath;
using testing_support::TempDir;
using testing_support::WidePath;
using testing_support::WriteBytes;

TEST(OpenForReading, OpensByTheExactName) {
  TempDir dir;
  WriteBytes(dir / "config.xml", "<a/>");
  std::FILE* file = OpenForReading(WidePath(dir / "config.xml").c_str());
  ASSERT_NE(file, nullptr);
  // One byte more than the four read: the fifth stays zero and ends the string for the comparison
  // below.
  char bytes[5] = {};
  EXPECT_EQ(std::fread(bytes, 1, 4, file), 4u);
  EXPECT_STREQ(bytes, "<a/>");
  std::fclose(file);
  EXPECT_EQ(OpenForReading(WidePath(dir / "missing.xml").c_str()), nullptr);
  EXPECT_EQ(OpenForReading(nullptr), nullptr);
}

// A lone surrogate must not be turned into U+FFFD on its way to the file
// functions: that would open another file than the host named.
TEST(OpenForReading, NeverOpensAReplacementName) {
  TempDir dir;
  const auto replaced_file = dir / std::filesystem::u8path(
                                       "a\xEF\xBF\xBD"
                                       "b.xml");
  WriteBytes(replaced_file, "<a/>");
  const std::wstring replaced = WidePath(replaced_file);
  // Built by hand as a wide string: 0xD800 is a high surrogate, and the b after it is no low one,
  // so the pair stays incomplete.
  std::wstring lone = WidePath(dir.path()) + L"/a";
  lone += static_cast<wchar_t>(0xD800);
  lone += L"b.xml";
  // Shows that the U+FFFD name can be reached, so the null result below can't come from that file
  // being absent.
  ASSERT_EQ(StatPath(replaced.c_str()), PathState::kFile);
  EXPECT_EQ(OpenForReading(lone.c_str()), nullptr);
  EXPECT_NE(StatPath(lone.c_str()), PathState::kFile);
}

TEST(StatPath, TellsFilesFoldersAndMissingNames) {
  TempDir dir;
  WriteBytes(dir / "file", "x");
  EXPECT_EQ(StatPath(WidePath(dir / "file").c_str()), PathState::kFile);
  EXPECT_EQ(StatPath(WidePath(dir.path()).c_str()), PathState::kOther);
  EXPECT_EQ(StatPath(WidePath(dir / "none").c_str()), PathState::kMissing);
  EXPECT_EQ(StatPath(nullptr), PathState::kUnreachable);
}

// The resolved name of a file, and of a name that denotes nothing yet: the
// same file as the path, reached from anywhere.
TEST(ResolvedPath, NamesTheFileAndAMissingNameInItsFolder) {
  TempDir dir;
  WriteBytes(dir / "file", "x");
  std::wstring resolved;
  ASSERT_TRUE(ResolvedPath(WidePath(dir / "file").c_str(), &resolved));
  EXPECT_TRUE(std::filesystem::path(resolved).is_absolute());
  EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::path(resolved), dir / "file"));
  // The string still holds the first result, so success here must overwrite it.
  ASSERT_TRUE(ResolvedPath(WidePath(dir / "none").c_str(), &resolved));
  EXPECT_EQ(std::filesystem::path(resolved).filename(), std::filesystem::path("none"));
  // equivalent needs files that exist, so a missing name is checked in two parts: its last
  // component, then its folder.
  EXPECT_TRUE(
      std::filesystem::equivalent(std::filesystem::path(resolved).parent_path(), dir.path()));
  // Only the last component may be missing; here the folder is missing too.
  EXPECT_FALSE(ResolvedPath(WidePath(dir / "no" / "such").c_str(), &resolved));
  EXPECT_FALSE(ResolvedPath(nullptr, &resolved));
  EXPECT_FALSE(ResolvedPath(L"", &resolved));
}

TEST(LastError, KeepsWhatWasSet) {
  SetLastErrorValue(87);
  EXPECT_EQ(LastErrorValue(), 87u);
  // Zero must replace the 87, not count as nothing to set.
  SetLastErrorValue(0);
  EXPECT_EQ(LastErrorValue(), 0u);
}

}  // namespace
}  // namespace mavrelon::port
