// The Windows replacement: what the replaced file keeps (attributes, text
// mode's line ends), and what other processes do with its files: links and
// readers at the new file's name, a target held without sharing, paths
// longer than MAX_PATH, and the writers' lock.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "files.h"
#include "port/port.h"
#include "system_files.h"
#include "temp_dir.h"
#include "win32/long_path.h"
#include "win32/test_child.h"

namespace {

using mavrelon::port::OpenedFile;
using mavrelon::port::PathState;
using mavrelon::port::Replacement;
using port_win32_test::kShareAll;
using port_win32_test::Names;
using port_win32_test::ReadShared;
using port_win32_test::Replace;
using port_win32_test::WriteFile;
using testing_support::Extended;
using testing_support::LongPath;
using testing_support::RemoveTree;

std::vector<std::wstring> Leftovers(const std::wstring& folder) {
  return testing_support::ReplacementLeftovers(folder);
}

class Win32ReplacementTest : public ::testing::Test {
 protected:
  std::wstring Folder() const { return dir_.path().wstring(); }
  std::wstring Path(const wchar_t* name) const { return Folder() + L"\\" + name; }

  testing_support::TempDir dir_;
};

// Someone who may write the folder swaps every new file's name for a link
// to a file outside it, as fast as they can. Nothing of the outside file may
// be read, truncated or removed, and every commit puts what we wrote in place.
TEST_F(Win32ReplacementTest, ANameSwappedForALinkIsNeverFollowed) {
  testing_support::TempDir outside_dir;
  const std::wstring outside = outside_dir.path().wstring() + L"\\secret.txt";
  ASSERT_TRUE(WriteFile(outside, "secret"));
  const std::wstring target = Path(L"config.xml");
  ASSERT_TRUE(WriteFile(target, "old"));

  std::atomic<bool> stop{false};
  std::atomic<int> swapped{0};
  std::thread swapper([&] {
    while (!stop) {
      for (const std::wstring& name : Leftovers(Folder())) {
        const std::wstring path = Path(name.c_str());
        if (::DeleteFileW(path.c_str()) &&
            ::CreateHardLinkW(path.c_str(), outside.c_str(), nullptr))
          ++swapped;
      }
    }
  });
  int committed = 0;
  for (int i = 0; i < 150; ++i) committed += Replace(target, "new " + std::to_string(i)) ? 1 : 0;
  stop = true;
  swapper.join();

  EXPECT_EQ(ReadShared(outside), "secret");
  EXPECT_EQ(committed, 150);
  EXPECT_EQ(ReadShared(target), "new 149");
  EXPECT_EQ(swapped, 0) << "a new file's name was taken from it";
  for (const std::wstring& name : Leftovers(Folder())) ::DeleteFileW(Path(name.c_str()).c_str());
}

// A scanner that opens the new file while it is written cannot make it stay
// behind, whether the replacement fails, is dropped or succeeds.
TEST_F(Win32ReplacementTest, AReaderOfTheNewFileLeavesNothingBehind) {
  enum class End { kFails, kDropped, kCommits };
  for (const DWORD share : {DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE}, kShareAll}) {
    for (const End end : {End::kFails, End::kDropped, End::kCommits}) {
      SCOPED_TRACE("share " + std::to_string(share) + ", end " + std::to_string(int(end)));
      const std::wstring target = Path(L"config.xml");
      ASSERT_TRUE(WriteFile(target, "old"));
      auto replacement = Replacement::Create(target.c_str(), Replacement::Mode::kBinary);
      ASSERT_NE(replacement, nullptr);
      std::fputs("new", replacement->stream());
      std::fflush(replacement->stream());
      const std::vector<std::wstring> made = Leftovers(Folder());
      ASSERT_EQ(made.size(), 1u);
      HANDLE reader = ::CreateFileW(Path(made[0].c_str()).c_str(), GENERIC_READ, share, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (end == End::kFails) {
        ASSERT_TRUE(WriteFile(Path(L"other.xml"), "other"));
        ASSERT_TRUE(
            ::MoveFileExW(Path(L"other.xml").c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING));
        EXPECT_FALSE(replacement->Commit());
        EXPECT_EQ(ReadShared(target), "other");
      } else if (end == End::kCommits) {
        EXPECT_TRUE(replacement->Commit());
        EXPECT_EQ(ReadShared(target), "new");
      }
      replacement.reset();
      if (reader != INVALID_HANDLE_VALUE) ::CloseHandle(reader);
      EXPECT_EQ(Leftovers(Folder()), std::vector<std::wstring>{}) << Names(Leftovers(Folder()));
      ::DeleteFileW(target.c_str());
    }
  }
}

// A reader that shares nothing but reading with the target keeps any
// replacement out: the commit fails, and neither the module nor Wine's calls
// leave a file for it.
TEST_F(Win32ReplacementTest, ATargetHeldWithoutSharingLeavesNothingBehind) {
  for (const Replacement::Swap swap :
       {Replacement::Swap::kKeepSecurity, Replacement::Swap::kNoGap}) {
    const std::wstring target = Path(L"config.xml");
    ASSERT_TRUE(WriteFile(target, "old"));
    HANDLE holder = ::CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(Replace(target, "new", swap));
    ::CloseHandle(holder);
    EXPECT_EQ(ReadShared(target), "old");
    EXPECT_EQ(Leftovers(Folder()), std::vector<std::wstring>{}) << Names(Leftovers(Folder()));
    // Once it is let go, the same replacement goes through.
    EXPECT_TRUE(Replace(target, "new", swap));
    EXPECT_EQ(ReadShared(target), "new");
    ::DeleteFileW(target.c_str());
  }
}

// A reader that shares everything, the loader's own stream among them, does
// not keep the replacement out, for the store's swap either.
TEST_F(Win32ReplacementTest, AReaderThatSharesEverythingDoesNotKeepItOut) {
  for (const Replacement::Swap swap :
       {Replacement::Swap::kKeepSecurity, Replacement::Swap::kNoGap}) {
    const std::wstring target = Path(L"config.xml");
    ASSERT_TRUE(WriteFile(target, "old"));
    OpenedFile opened(target.c_str());
    ASSERT_NE(opened.stream(), nullptr);
    auto replacement =
        Replacement::Create(opened, Replacement::Mode::kBinary, Replacement::NewFile::kUmask, swap);
    ASSERT_NE(replacement, nullptr);
    std::fputs("new", replacement->stream());
    const bool committed = replacement->Commit();
    // Wine renames over no file that is open; the swap that may leave a
    // moment without a file moves it aside instead.
    if (swap == Replacement::Swap::kKeepSecurity) {
      EXPECT_TRUE(committed);
    }
    EXPECT_EQ(ReadShared(target), committed ? "new" : "old");
    replacement.reset();
    opened = OpenedFile();
    EXPECT_EQ(Leftovers(Folder()), std::vector<std::wstring>{}) << Names(Leftovers(Folder()));
    ::DeleteFileW(target.c_str());
  }
}

// Below MAX_PATH, just above, and far beyond it; given plainly and in the
// "\\?\" form; a new file and an existing one.
TEST_F(Win32ReplacementTest, PathsOfAnyLength) {
  for (const std::size_t length : {259u, 261u, 300u, 1000u}) {
    const std::wstring path = LongPath(Folder(), length);
    ASSERT_EQ(path.size(), length);
    const std::wstring folder = path.substr(0, path.rfind(L'\\'));
    for (const std::wstring& given : {path, Extended(path)}) {
      SCOPED_TRACE(std::to_string(length) + (given == path ? " plain" : " \\\\?\\"));
      ::DeleteFileW(Extended(path).c_str());
      EXPECT_EQ(OpenedFile(given.c_str()).state(), PathState::kMissing);
      EXPECT_TRUE(Replace(given, "made"));
      EXPECT_EQ(ReadShared(Extended(path)), "made");
      {
        // The old file, while a reader holds it, stays until the reader lets go.
        const OpenedFile opened(given.c_str());
        EXPECT_EQ(opened.state(), PathState::kFile);
        ASSERT_NE(opened.stream(), nullptr);
        char bytes[8] = {};
        EXPECT_EQ(std::fread(bytes, 1, sizeof bytes, opened.stream()), 4u);
        EXPECT_STREQ(bytes, "made");
        EXPECT_TRUE(Replace(given, "replaced"));
      }
      EXPECT_EQ(ReadShared(Extended(path)), "replaced");
      EXPECT_EQ(Leftovers(Extended(folder)), std::vector<std::wstring>{});
    }
  }
  RemoveTree(Folder());
}

// Two writers of one file, each on a thread of its own: the second waits
// for the first to let go. Readers go on meanwhile.
TEST_F(Win32ReplacementTest, TheWritersLockExcludesAnotherWriterButNoReader) {
  const std::wstring target = Path(L"config.xml");
  ASSERT_TRUE(WriteFile(target, "old"));
  auto first = std::make_unique<OpenedFile>(OpenedFile::ForWriting(target.c_str()));
  ASSERT_TRUE(first->locked());

  std::atomic<bool> first_done{false};
  bool second_saw_first_done = false;
  bool second_locked = false;
  std::thread second([&] {
    const OpenedFile writer = OpenedFile::ForWriting(target.c_str());
    second_locked = writer.locked();
    second_saw_first_done = first_done;
  });
  // The second writer is waiting by now, or the lock does not hold it.
  ::Sleep(300);
  const OpenedFile reader(target.c_str());
  ASSERT_NE(reader.stream(), nullptr);
  char bytes[4] = {};
  EXPECT_EQ(std::fread(bytes, 1, 3, reader.stream()), 3u);
  EXPECT_STREQ(bytes, "old");
  first_done = true;
  first.reset();
  second.join();
  EXPECT_TRUE(second_locked);
  EXPECT_TRUE(second_saw_first_done) << "the second writer did not wait";
}

// A writer that waited while the first one replaced the file starts again
// from the file that the name now reaches, and reads what the first wrote.
TEST_F(Win32ReplacementTest, TheWritersLockFollowsAReplacement) {
  const std::wstring target = Path(L"config.xml");
  ASSERT_TRUE(WriteFile(target, "old"));
  auto first = std::make_unique<OpenedFile>(OpenedFile::ForWriting(target.c_str()));
  ASSERT_TRUE(first->locked());
  std::string second_read;
  bool second_locked = false;
  std::thread second([&] {
    const OpenedFile writer = OpenedFile::ForWriting(target.c_str());
    second_locked = writer.locked();
    char bytes[8] = {};
    if (writer.stream() != nullptr) std::fread(bytes, 1, sizeof bytes - 1, writer.stream());
    second_read = bytes;
  });
  ::Sleep(300);
  auto replacement = Replacement::Create(*first, Replacement::Mode::kBinary);
  ASSERT_NE(replacement, nullptr);
  std::fputs("first", replacement->stream());
  EXPECT_TRUE(replacement->Commit());
  replacement.reset();
  first.reset();
  second.join();
  EXPECT_TRUE(second_locked);
  EXPECT_EQ(second_read, "first");
  EXPECT_EQ(Leftovers(Folder()), std::vector<std::wstring>{}) << Names(Leftovers(Folder()));
}

// The lock holds nothing of the file open: while a writer holds it, another
// program can still rename its own file over the target, or remove it and
// put a folder there, and the writer's replacement then refuses.
TEST_F(Win32ReplacementTest, TheWritersLockKeepsNobodyFromTheName) {
  enum class Change { kRenamedOver, kRemoved, kFolderInItsPlace };
  for (const Change change : {Change::kRenamedOver, Change::kRemoved, Change::kFolderInItsPlace}) {
    SCOPED_TRACE(static_cast<int>(change));
    const std::wstring target = Path(L"config.xml");
    ASSERT_TRUE(WriteFile(target, "old"));
    OpenedFile writer = OpenedFile::ForWriting(target.c_str());
    ASSERT_TRUE(writer.locked());
    std::fclose(writer.ReleaseStream());  // read, as the loader does
    auto replacement = Replacement::Create(writer, Replacement::Mode::kBinary);
    ASSERT_NE(replacement, nullptr);
    std::fputs("ours", replacement->stream());
    switch (change) {
      case Change::kRenamedOver:
        ASSERT_TRUE(WriteFile(Path(L"theirs.xml"), "theirs"));
        EXPECT_TRUE(
            ::MoveFileExW(Path(L"theirs.xml").c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING));
        break;
      case Change::kRemoved:
        EXPECT_TRUE(::DeleteFileW(target.c_str()));
        EXPECT_EQ(::GetFileAttributesW(target.c_str()), INVALID_FILE_ATTRIBUTES);
        break;
      case Change::kFolderInItsPlace:
        EXPECT_TRUE(::DeleteFileW(target.c_str()));
        EXPECT_TRUE(::CreateDirectoryW(target.c_str(), nullptr));
        break;
    }
    EXPECT_FALSE(replacement->Commit());
    replacement.reset();
    if (change == Change::kRenamedOver) {
      EXPECT_EQ(ReadShared(target), "theirs");
    } else if (change == Change::kRemoved) {
      EXPECT_EQ(ReadShared(target), "<missing>");
    } else {
      EXPECT_NE(::GetFileAttributesW(target.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
      ::RemoveDirectoryW(target.c_str());
    }
    ::DeleteFileW(target.c_str());
    EXPECT_EQ(Leftovers(Folder()), std::vector<std::wstring>{}) << Names(Leftovers(Folder()));
  }
}

TEST_F(Win32ReplacementTest, ANewFileIsNotLocked) {
  EXPECT_FALSE(OpenedFile::ForWriting(Path(L"new.xml").c_str()).locked());
  EXPECT_EQ(OpenedFile::ForWriting(Path(L"new.xml").c_str()).state(), PathState::kMissing);
}

// The lock holds between processes: this program again, holding the lock
// in a child while the parent waits for it.
constexpr wchar_t kChildVariable[] = L"MAVRELON_LOCK_CHILD";

TEST(Win32WritersLockChild, HoldsTheLockUntilTheParentHasTriedIt) {
  const std::wstring target = testing_support::PathFromParent(kChildVariable);
  if (target.empty()) GTEST_SKIP() << "run by the parent test only";
  const OpenedFile writer = OpenedFile::ForWriting(target.c_str());
  ASSERT_TRUE(writer.locked());
  ASSERT_TRUE(testing_support::SayHeld(target));
  ::Sleep(1000);  // the parent is waiting for the lock by now
  ASSERT_TRUE(WriteFile(target + L".done", "done"));
}

TEST_F(Win32ReplacementTest, TheWritersLockExcludesAnotherProcess) {
  const std::wstring target = Path(L"config.xml");
  ASSERT_TRUE(WriteFile(target, "old"));
  testing_support::TestChild child(L"Win32WritersLockChild.*", kChildVariable, target);
  ASSERT_TRUE(child.started()) << "cannot start the child: error " << child.start_error();
  child.WaitFor([&] { return ReadShared(target + L".held") == "held"; });
  {
    const OpenedFile writer = OpenedFile::ForWriting(target.c_str());
    EXPECT_TRUE(writer.locked());
    EXPECT_EQ(ReadShared(target + L".done"), "done") << "the parent did not wait for the child";
  }
  EXPECT_EQ(child.ExitCode(), 0);
}

// Files named by wide paths in a folder of the test's own: what the
// replaced file keeps, and what a failed or uncommitted replacement leaves.
class WideFileTest : public ::testing::Test {
 protected:
  std::wstring PathOf(const std::wstring& name) const { return (dir_.path() / name).wstring(); }

  std::wstring WriteWide(const std::wstring& name, const std::string& bytes) {
    testing_support::WriteBytes(dir_.path() / name, bytes);
    return PathOf(name);
  }

  std::string ReadWide(const std::wstring& name) const {
    return testing_support::ReadBytes(dir_.path() / name);
  }

  testing_support::TempDir dir_;
};

// Every way a replacement can fail leaves the target's content as it was
// and no new file.
TEST_F(WideFileTest, AFailedReplacementLeavesTheFileAsItWas) {
  struct Case {
    const char* label;
    void (*change)(const std::wstring& target, const std::wstring& other);
    const char* left;  // what the target holds afterwards
  } cases[] = {
      {"made read-only",
       [](const std::wstring& target, const std::wstring&) {
         ::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY);
       },
       "old"},
      {"another file moved over it",
       [](const std::wstring& target, const std::wstring& other) {
         ::MoveFileExW(other.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING);
       },
       "other"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::wstring target = WriteWide(L"config.xml", "old");
    const std::wstring other = WriteWide(L"other.xml", "other");
    OpenedFile opened(target.c_str());
    std::fclose(opened.ReleaseStream());  // read, as a load does
    auto replacement = Replacement::Create(opened);
    ASSERT_NE(replacement, nullptr);
    std::fputs("new", replacement->stream());
    c.change(target, other);
    EXPECT_FALSE(replacement->Commit());
    replacement.reset();
    EXPECT_EQ(ReadWide(L"config.xml"), c.left);
    ::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::DeleteFileW(other.c_str());
    EXPECT_EQ(dir_.Entries().size(), 1u) << "a new file was left";
  }
}

TEST_F(WideFileTest, ReplacingKeepsTheAttributesAndWritesBytesWhenAsked) {
  const std::wstring path = WriteWide(L"store.json", "old");
  const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE;
  ASSERT_TRUE(::SetFileAttributesW(path.c_str(), kept));
  auto replacement = Replacement::Create(path.c_str(), Replacement::Mode::kBinary);
  ASSERT_NE(replacement, nullptr);
  std::fputs("a\nb\n", replacement->stream());
  ASSERT_TRUE(replacement->Commit());
  EXPECT_EQ(ReadWide(L"store.json"), "a\nb\n");
  EXPECT_EQ(::GetFileAttributesW(path.c_str()) & kept, kept);
  ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(dir_.Entries().size(), 1u);
}

TEST_F(WideFileTest, ReplacementWritesTextModeLineEnds) {
  const std::wstring path = PathOf(L"out.txt");
  auto replacement = mavrelon::port::Replacement::Create(path.c_str());
  ASSERT_NE(replacement, nullptr);
  std::fputs("a\nb\n\n", replacement->stream());
  ASSERT_TRUE(replacement->Commit());
  EXPECT_EQ(ReadWide(L"out.txt"), "a\r\nb\r\n\r\n");
}

TEST_F(WideFileTest, ReplacementKeepsHiddenAndSystemAttributes) {
  const std::wstring path = WriteWide(L"config.xml", "old");
  const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  ASSERT_TRUE(::SetFileAttributesW(path.c_str(), kept));

  auto replacement = mavrelon::port::Replacement::Create(path.c_str());
  ASSERT_NE(replacement, nullptr);
  std::fputs("new", replacement->stream());
  ASSERT_TRUE(replacement->Commit());

  EXPECT_EQ(ReadWide(L"config.xml"), "new");
  EXPECT_EQ(::GetFileAttributesW(path.c_str()) & kept, kept);
  ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(WideFileTest, UncommittedReplacementLeavesNothing) {
  const std::wstring path = WriteWide(L"config.xml", "old");
  {
    auto replacement = mavrelon::port::Replacement::Create(path.c_str());
    ASSERT_NE(replacement, nullptr);
    std::fputs("new", replacement->stream());
    EXPECT_EQ(dir_.Entries().size(), 2u);
  }
  EXPECT_EQ(ReadWide(L"config.xml"), "old");
  EXPECT_EQ(dir_.Entries().size(), 1u);
}

}  // namespace
