// What a Windows replacement keeps of its target and what it leaves: the
// target's access list exactly, a write in place made while the new file is
// written, and the files of a writer killed at any moment.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "files.h"
#include "port/port.h"
#include "system_files.h"
#include "temp_dir.h"
#include "win32/access_list.h"
#include "win32/long_path.h"
#include "win32/test_child.h"

namespace {

using mavrelon::port::OpenedFile;
using mavrelon::port::Replacement;
using port_win32_test::kShareAll;
using port_win32_test::Names;
using port_win32_test::Narrow;
using port_win32_test::ReadShared;
using port_win32_test::Replace;
using testing_support::ReadBytes;
using testing_support::WriteBytes;

constexpr Replacement::Swap kSwaps[] = {Replacement::Swap::kKeepSecurity,
                                        Replacement::Swap::kNoGap};

std::string SwapName(Replacement::Swap swap) {
  return swap == Replacement::Swap::kKeepSecurity ? "keep security" : "no gap";
}

class SavedFileTest : public ::testing::Test {
 protected:
  std::wstring Folder() const { return dir_.path().wstring(); }
  std::wstring Path(const std::wstring& name) const { return Folder() + L"\\" + name; }
  std::vector<std::wstring> Leftovers() const {
    return testing_support::ReplacementLeftovers(Folder());
  }

  testing_support::TempDir dir_;
};

// A new file gets what its folder passes on, which here lets everyone read
// (Wine gives every folder such entries from its Unix mode). A target whose
// list is narrower keeps it exactly, a protected list and one of inherited
// entries alike: the saved file lets nobody in whom the target did not.
TEST_F(SavedFileTest, TheTargetsAccessListIsKeptExactly) {
  ASSERT_FALSE(testing_support::UserSid().empty());
  const std::wstring target = Path(L"config.xml");
  for (const auto& list : testing_support::NarrowLists()) {
    for (const Replacement::Swap swap : kSwaps) {
      SCOPED_TRACE(std::string(list.label) + ", " + SwapName(swap));
      WriteBytes(target, "old");
      ASSERT_TRUE(testing_support::SetAccessList(target, list.sddl));
      const std::string before = testing_support::AccessList(target);
      WriteBytes(Path(L"plain.xml"), "");
      ASSERT_NE(testing_support::AccessList(Path(L"plain.xml")), before)
          << "a new file in the folder gets the same list";
      ::DeleteFileW(Path(L"plain.xml").c_str());
      ASSERT_TRUE(Replace(target, "new", swap));
      EXPECT_EQ(ReadBytes(target), "new");
      EXPECT_EQ(testing_support::AccessList(target), before);
      EXPECT_EQ(Leftovers(), std::vector<std::wstring>{}) << Names(Leftovers());
    }
  }
}

// A write in place (an append, an editor that truncates the file and writes
// it again) between the load and the commit is another writer's change: the
// commit refuses, and the change stays.
TEST_F(SavedFileTest, AWriteInPlaceDuringAReplacementIsKept) {
  const struct {
    const char* label;
    DWORD access;
    DWORD disposition;
    const char* bytes;
    const char* left;
  } edits[] = {
      {"appended", FILE_APPEND_DATA, OPEN_EXISTING, " appended", "old text appended"},
      {"written again, longer", GENERIC_WRITE, TRUNCATE_EXISTING, "edited text", "edited text"},
      {"written again, as long", GENERIC_WRITE, TRUNCATE_EXISTING, "OLD TEXT", "OLD TEXT"},
      {"written again, empty", GENERIC_WRITE, TRUNCATE_EXISTING, "", ""},
  };
  const std::wstring target = Path(L"config.xml");
  for (const auto& edit : edits) {
    for (const Replacement::Swap swap : kSwaps) {
      SCOPED_TRACE(std::string(edit.label) + ", " + SwapName(swap));
      WriteBytes(target, "old text");
      // The file's times change at the system clock's grain.
      ::Sleep(50);
      OpenedFile opened(target.c_str());
      ASSERT_NE(opened.stream(), nullptr);
      std::fclose(opened.ReleaseStream());  // read, as a load does
      auto replacement = Replacement::Create(opened, Replacement::Mode::kBinary,
                                             Replacement::NewFile::kUmask, swap);
      ASSERT_NE(replacement, nullptr);
      std::fputs("ours", replacement->stream());

      HANDLE editor = ::CreateFileW(target.c_str(), edit.access, kShareAll, nullptr,
                                    edit.disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
      ASSERT_NE(editor, INVALID_HANDLE_VALUE);
      DWORD written = 0;
      const DWORD size = static_cast<DWORD>(std::string(edit.bytes).size());
      EXPECT_TRUE(size == 0 || ::WriteFile(editor, edit.bytes, size, &written, nullptr));
      ::CloseHandle(editor);

      EXPECT_FALSE(replacement->Commit());
      replacement.reset();
      EXPECT_EQ(ReadBytes(target), edit.left);
      EXPECT_EQ(Leftovers(), std::vector<std::wstring>{}) << Names(Leftovers());
    }
  }
  // Untouched, the same replacement goes through.
  for (const Replacement::Swap swap : kSwaps) {
    SCOPED_TRACE(SwapName(swap));
    OpenedFile opened(target.c_str());
    std::fclose(opened.ReleaseStream());
    auto replacement =
        Replacement::Create(opened, Replacement::Mode::kBinary, Replacement::NewFile::kUmask, swap);
    ASSERT_NE(replacement, nullptr);
    std::fputs("ours", replacement->stream());
    EXPECT_TRUE(replacement->Commit());
    EXPECT_EQ(ReadBytes(target), "ours");
  }
}

// What a writer killed without its file's deletion mark leaves is a closed
// file of the target's pattern. The next replacement of that target takes
// such files away, and nothing else: not one that someone holds open (a
// writer at work), not the old file that Wine's swap moved aside (which may
// be the only copy), not another target's, not a folder or a file with
// another name.
TEST_F(SavedFileTest, TheNextReplacementTakesAwayWhatAKilledWriterLeft) {
  const std::wstring target = Path(L"config.xml");
  WriteBytes(target, "old");
  // The pattern as the replacement makes it: its new file is in the folder
  // while it is written.
  const auto prefix_of = [&](const std::wstring& path) {
    auto replacement = Replacement::Create(path.c_str(), Replacement::Mode::kBinary);
    const std::vector<std::wstring> made = Leftovers();
    return replacement && made.size() == 1 ? made[0].substr(0, 11) : std::wstring();
  };
  const std::wstring prefix = prefix_of(target);
  const std::wstring other_prefix = prefix_of(Path(L"other.xml"));
  ASSERT_EQ(prefix.size(), 11u);
  ASSERT_EQ(other_prefix.size(), 11u);
  ASSERT_NE(prefix, other_prefix);
  ASSERT_EQ(Leftovers(), std::vector<std::wstring>{});

  const std::wstring left[] = {prefix + L"0000ABCD.tmp", prefix + L"FFFF0000.tmp"};
  for (const std::wstring& name : left) WriteBytes(Path(name), "a killed writer's");
  const std::wstring held = prefix + L"12345678.tmp";
  const std::wstring kept_files[] = {
      held,
      L"rpl0000ABCD.tmp",              // the old file, moved aside
      other_prefix + L"0000ABCD.tmp",  // another target's
      prefix + L"0000ABCD.tmp.keep",   // another name
      prefix + L"0000ABC.tmp",         // too short
      prefix + L"0000ABCDE.tmp",       // too long
  };
  for (const std::wstring& name : kept_files) WriteBytes(Path(name), "kept");
  const std::wstring folder = prefix + L"0000ABCF.tmp";
  ASSERT_TRUE(::CreateDirectoryW(Path(folder).c_str(), nullptr));
  HANDLE holder = ::CreateFileW(Path(held).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);

  for (const Replacement::Swap swap : kSwaps) EXPECT_TRUE(Replace(target, "new", swap));
  ::CloseHandle(holder);
  EXPECT_EQ(ReadBytes(target), "new");
  for (const std::wstring& name : left) {
    EXPECT_EQ(::GetFileAttributesW(Path(name).c_str()), INVALID_FILE_ATTRIBUTES) << Narrow(name);
  }
  for (const std::wstring& name : kept_files) {
    EXPECT_EQ(ReadBytes(Path(name)), "kept") << Narrow(name);
    ::DeleteFileW(Path(name).c_str());
  }
  EXPECT_NE(::GetFileAttributesW(Path(folder).c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
  ::RemoveDirectoryW(Path(folder).c_str());
  EXPECT_EQ(Leftovers(), std::vector<std::wstring>{}) << Names(Leftovers());
}

// A reader that opens the file while a writer replaces it again and again
// finds a whole file: the old one or a new one. What Wine's swap aside leaves
// for a moment (no file under the name) is counted apart: a Wine limit.
TEST_F(SavedFileTest, AReaderDuringReplacementsFindsAWholeFile) {
  const std::wstring target = Path(L"config.xml");
  const std::string content(2048, 'x');
  WriteBytes(target, content + "start");
  for (const Replacement::Swap swap : kSwaps) {
    SCOPED_TRACE(SwapName(swap));
    std::atomic<bool> done{false};
    int committed = 0;
    std::thread writer([&] {
      for (int i = 0; i < 100; ++i) committed += Replace(target, content + std::to_string(i), swap);
      done = true;
    });
    int opens = 0, missing = 0, unreadable = 0, torn = 0;
    for (; !done; ::Sleep(1)) {
      const OpenedFile opened(target.c_str());
      ++opens;
      if (opened.state() == mavrelon::port::PathState::kMissing) {
        ++missing;
        continue;
      }
      if (opened.stream() == nullptr) {
        ++unreadable;
        continue;
      }
      std::string bytes(4096, '\0');
      bytes.resize(std::fread(bytes.data(), 1, bytes.size(), opened.stream()));
      if (bytes.compare(0, content.size(), content) != 0) ++torn;
    }
    writer.join();
    std::printf("%s: %d commits; %d opens, %d found nothing, %d unreadable\n",
                SwapName(swap).c_str(), committed, opens, missing, unreadable);
    EXPECT_GT(committed, 0);
    EXPECT_EQ(unreadable, 0) << "of " << opens;
    EXPECT_EQ(torn, 0);
    if (swap == Replacement::Swap::kNoGap) {
      EXPECT_EQ(missing, 0);
    }
  }
}

// A writer replacing the file over and over, killed at a moment that nobody
// chooses, again and again: the file is always whole, and once the next
// replacement has run nothing of the killed ones is left.
constexpr wchar_t kChildVariable[] = L"MAVRELON_REPLACING_CHILD";

TEST(SavedFileChild, ReplacesUntilKilled) {
  const std::wstring path = testing_support::PathFromParent(kChildVariable);
  if (path.empty()) GTEST_SKIP() << "run by the parent test only";
  const std::string content(4096, 'x');
  // Bounded, should the parent not get to the kill.
  const ULONGLONG end = ::GetTickCount64() + 20000;
  for (unsigned i = 0; ::GetTickCount64() < end; ++i)
    Replace(path, content + std::to_string(i), Replacement::Swap::kNoGap);
}

TEST_F(SavedFileTest, AKilledWriterLeavesNothingAfterTheNextReplacement) {
  const std::wstring target = Path(L"config.xml");
  WriteBytes(target, std::string(4096, 'x'));
  constexpr int kKills = 40;
  int left_behind = 0;  // kills that left a file, found before the next replacement
  std::set<std::wstring> seen;
  for (int kill = 0; kill < kKills; ++kill) {
    testing_support::TestChild child(L"SavedFileChild.ReplacesUntilKilled", kChildVariable, target);
    ASSERT_TRUE(child.started()) << child.start_error();
    // Until the child has replaced the file once, then a little more.
    const std::string first = ReadShared(target);
    child.WaitFor([&] { return ReadShared(target) != first; }, 5000);
    ::Sleep(static_cast<DWORD>(kill % 7) * 3);
    EXPECT_TRUE(child.Kill()) << ::GetLastError();
    const std::string now = ReadShared(target);
    ASSERT_EQ(now.substr(0, 4096), std::string(4096, 'x')) << "after kill " << kill;
    bool left = false;
    for (const std::wstring& name : Leftovers()) left = seen.insert(name).second || left;
    left_behind += left ? 1 : 0;
  }
  EXPECT_TRUE(Replace(target, "last", Replacement::Swap::kNoGap));
  EXPECT_EQ(ReadBytes(target), "last");
  EXPECT_EQ(Leftovers(), std::vector<std::wstring>{}) << Names(Leftovers());
  std::printf("%d of %d kills left a file until the next replacement\n", left_behind, kKills);
}

}  // namespace
