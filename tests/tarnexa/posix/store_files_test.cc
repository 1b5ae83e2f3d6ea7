// The stand-in host library's store files go through the platform layer's
// replacement, and are read without waiting on anything but a regular file.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"
#include "files.h"
#include "tarnexa/platform.h"
#include "temp_dir.h"

namespace tarnexa::platform {
namespace {

namespace fs = std::filesystem;
namespace ts = testing_support;

// Opening a pipe that has no other end can block forever, so both calls run in a child under an
// alarm. The exit code tells which call misbehaved, and a status above 128 is taken as death by
// the alarm's signal.
TEST(StoreFiles, APipeIsNeitherReadNorReplacedAndNothingWaits) {
  ts::TempDir dir;
  const fs::path pipe = dir / "settings.json";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const int status = ts::InChild([&] {
    ::alarm(10);  // a hang becomes SIGALRM
    std::string content;
    if (ReadWholeFile(pipe.wstring(), &content) != ReadResult::kFailed) return 1;
    if (ReplaceWholeFile(pipe.wstring(), "{}\n")) return 2;
    return 0;
  });
  EXPECT_EQ(status, 0) << (status > 128 ? "it hung" : "1: read, 2: replaced");
  EXPECT_TRUE(fs::is_fifo(pipe));
}

TEST(StoreFiles, ANewStoreIsTheOwnersAloneAndAnOldOneKeepsItsBits) {
  ts::TempDir dir;
  const fs::path store = dir / "settings.json";
  // With this mask an ordinary creation mode of 0666 would give 0644, so finding 0600 shows that
  // the mode does not come from the umask. The old mask is restored before the assertion, which
  // could otherwise leave the test with the mask still changed.
  const mode_t old_mask = ::umask(022);
  const bool made = ReplaceWholeFile(store.wstring(), "{}\n");
  ::umask(old_mask);
  ASSERT_TRUE(made);
  struct stat info;
  ASSERT_EQ(::stat(store.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);

  // 0640 differs from the 0600 of a new store, so a replacement that forgot the old bits would
  // show. Writing through the link must change its target and leave the link a link.
  ASSERT_EQ(::chmod(store.c_str(), 0640), 0);
  fs::create_symlink("settings.json", dir / "link.json");
  ASSERT_TRUE(ReplaceWholeFile((dir / "link.json").wstring(), "{\"a\": 1}\n"));
  EXPECT_TRUE(fs::is_symlink(dir / "link.json"));
  EXPECT_EQ(ts::ReadBytes(store), "{\"a\": 1}\n");
  ASSERT_EQ(::stat(store.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  // No temporary file of either replacement remains.
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"link.json", "settings.json"}));
}

// In a sticky world-writable folder, the read and the replacement themselves
// refuse another user's link and another user's file, whatever was checked
// before them: each finds the file once, as it writes or reads it.
TEST(StoreFiles, AnotherUsersLinkOrFileInASharedFolderIsNeitherReadNorReplaced) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs a privileged test";
  constexpr uid_t kOther = 4242;
  ts::TempDir dir;
  const fs::path shared = dir / "shared", victim = dir / "victim" / "settings.json";
  fs::create_directory(shared);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  fs::create_directory(dir / "victim");
  ts::WriteBytes(victim, "{\"a\": 1}\n");
  fs::create_symlink(victim, shared / "link.json");
  // lchown changes the owner of the link itself; chown would follow it and give away the victim
  // file instead.
  ASSERT_EQ(::lchown((shared / "link.json").c_str(), kOther, kOther), 0);
  ts::WriteBytes(shared / "planted.json", "{\"b\": 2}\n");
  ASSERT_EQ(::chown((shared / "planted.json").c_str(), kOther, kOther), 0);
  ts::WriteBytes(shared / "own.json", "{\"c\": 3}\n");
  // content is what the path leads to before the replacement, for the link the victim's text. It
  // is the expected read when usable, and the text that must survive when not.
  struct Case {
    const char* name;
    bool usable;
    const char* content;
  } cases[] = {
      {"link.json", false, "{\"a\": 1}\n"},
      {"planted.json", false, "{\"b\": 2}\n"},
      {"own.json", true, "{\"c\": 3}\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = shared / c.name;
    std::string content;
    EXPECT_EQ(ReadWholeFile(path.wstring(), &content),
              c.usable ? ReadResult::kRead : ReadResult::kFailed);
    // A refused read leaves the caller's string empty, so nothing of a planted file leaks out
    // beside the failure result.
    EXPECT_EQ(content, c.usable ? c.content : "");
    EXPECT_EQ(ReplaceWholeFile(path.wstring(), "{}\n"), c.usable);
    // canonical resolves the link, so for link.json this checks that the victim file is unchanged.
    EXPECT_EQ(ts::ReadBytes(fs::canonical(path)), c.usable ? "{}\n" : c.content);
    std::wstring why;
    // The separate check must agree with what the read and the replacement decided for the same
    // path.
    EXPECT_EQ(IsPlantedStore(path.wstring(), &why), !c.usable);
  }
}

}  // namespace
}  // namespace tarnexa::platform
