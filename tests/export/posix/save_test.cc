// The save on POSIX file systems: links, permission bits, and saves that fail
// on the way. Each failure must leave the target byte for byte as it was and
// no temporary file behind.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <tinyxml.h>

#include "child_process.h"
#include "config_file/load.h"
#include "config_file/save.h"
#include "export/config_xml_writer.h"
#include "fake_host.h"
#include "files.h"
#include "mavrelon.h"
#include "temp_dir.h"

namespace mavrelon {
namespace {

namespace fs = std::filesystem;
namespace ts = testing_support;

constexpr const char* kOriginal =
    "<quorvane_configuration><keep>me</keep></quorvane_configuration>\n";

mode_t ModeOf(const fs::path& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) throw std::runtime_error("stat " + path.string());
  return info.st_mode & 07777;
}

std::vector<std::string> EntriesOf(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

bool Save(const TiXmlDocument& document, const fs::path& path) {
  return SaveConfigFile(document, ts::WidePath(path).c_str());
}

TiXmlDocument Small() {
  TiXmlDocument document;
  document.Parse("<r><a>1</a></r>");
  return document;
}

class SavePosix : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_host::Reset();
    ts::WriteBytes(target_, kOriginal);
  }

  void ExpectUntouched() {
    EXPECT_EQ(ts::ReadBytes(target_), kOriginal);
    EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"host.xml"});
  }

  ts::TempDir dir_;
  fs::path target_ = dir_ / "host.xml";
};

class KeptMode : public SavePosix, public ::testing::WithParamInterface<mode_t> {};

TEST_P(KeptMode, PermissionBitsSurviveTheReplacement) {
  ASSERT_EQ(::chmod(target_.c_str(), GetParam()), 0);
  ASSERT_TRUE(Save(Small(), target_));
  EXPECT_EQ(ModeOf(target_), GetParam());
  EXPECT_EQ(ts::ReadBytes(target_), "<r>\n    <a>1</a>\n</r>\n");
}

INSTANTIATE_TEST_SUITE_P(Modes, KeptMode, ::testing::Values(0600, 0640, 0604, 0755, 0660, 02644));

TEST_F(SavePosix, ANewFileGetsTheUmasksBits) {
  const mode_t old = ::umask(027);
  const bool saved = Save(Small(), dir_ / "new.xml");
  ::umask(old);
  ASSERT_TRUE(saved);
  EXPECT_EQ(ModeOf(dir_ / "new.xml"), 0640u);
}

TEST_F(SavePosix, OwnershipIsKeptWhenThatIsAllowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "only a privileged process can give a file away";
  ASSERT_EQ(::chown(target_.c_str(), 4321, 4322), 0);
  ASSERT_TRUE(Save(Small(), target_));
  struct stat info;
  ASSERT_EQ(::stat(target_.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 4321u);
  EXPECT_EQ(info.st_gid, 4322u);
}

struct LinkCase {
  const char* name;
  std::vector<std::pair<const char*, const char*>> links;  // link, points to
  const char* saved_through;
};

class ThroughLinks : public SavePosix, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(ThroughLinks, TheLinkStaysAndItsTargetIsReplaced) {
  fs::create_directory(dir_ / "real");
  fs::create_directory(dir_ / "links");
  fs::rename(target_, dir_ / "real" / "host.xml");
  for (const auto& [link, points_to] : GetParam().links) fs::create_symlink(points_to, dir_ / link);

  ASSERT_TRUE(Save(Small(), dir_ / GetParam().saved_through));
  for (const auto& [link, points_to] : GetParam().links) {
    EXPECT_TRUE(fs::is_symlink(dir_ / link)) << link;
    EXPECT_EQ(fs::read_symlink(dir_ / link), fs::path(points_to)) << link;
  }
  EXPECT_EQ(ts::ReadBytes(dir_ / "real" / "host.xml"), "<r>\n    <a>1</a>\n</r>\n");
  EXPECT_EQ(EntriesOf(dir_ / "real"), std::vector<std::string>{"host.xml"});
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ThroughLinks,
    ::testing::Values(
        LinkCase{"Relative", {{"links/cfg.xml", "../real/host.xml"}}, "links/cfg.xml"},
        LinkCase{"Chain",
                 {{"links/first.xml", "second.xml"}, {"links/second.xml", "../real/host.xml"}},
                 "links/first.xml"},
        LinkCase{"LinkedFolder", {{"links/dir", "../real"}}, "links/dir/host.xml"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SavePosix, AnAbsoluteLinkStaysALink) {
  const fs::path link = dir_ / "link.xml";
  fs::create_symlink(target_, link);
  ASSERT_TRUE(Save(Small(), link));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ts::ReadBytes(target_), "<r>\n    <a>1</a>\n</r>\n");
  EXPECT_EQ(dir_.Entries(), (std::vector<std::string>{"host.xml", "link.xml"}));
}

// Whoever made a link that leads to nothing would choose where the new file
// goes: neither a save nor an export makes it, even at the end of a chain.
TEST_F(SavePosix, NoFileIsMadeThroughADanglingLink) {
  fs::create_symlink("made.xml", dir_ / "link.xml");
  fs::create_symlink("link.xml", dir_ / "chain.xml");
  for (const char* name : {"link.xml", "chain.xml"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(Save(Small(), dir_ / name));
    EXPECT_EQ(ExportToXml(ts::WidePath(dir_ / name).c_str()), -1);
    EXPECT_TRUE(fs::is_symlink(dir_ / name));
  }
  EXPECT_EQ(dir_.Entries(), (std::vector<std::string>{"chain.xml", "host.xml", "link.xml"}));
}

// In a folder that everyone may write (sticky, as /tmp), another user's link
// is not followed by the export, to a file or to nothing; the caller's is.
TEST_F(SavePosix, AnotherUsersLinkInASharedFolderIsNotFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a link to another user needs a privileged test";
  const fs::path shared = dir_ / "shared", victim = dir_ / "victim";
  fs::create_directory(shared);
  fs::create_directory(victim);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  ASSERT_EQ(::chmod(victim.c_str(), 0700), 0);
  ts::WriteBytes(victim / "conf.xml", kOriginal);
  const auto plant = [&](const char* name, const fs::path& to, uid_t owner) {
    fs::create_symlink(to, shared / name);
    ASSERT_EQ(::lchown((shared / name).c_str(), owner, owner), 0);
  };
  plant("c.xml", victim / "conf.xml", 4242);
  plant("new.xml", victim / "created.xml", 4242);
  plant("own.xml", victim / "conf.xml", ::geteuid());
  for (const char* name : {"c.xml", "new.xml"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ExportToXml(ts::WidePath(shared / name).c_str()), -1);
    EXPECT_EQ(ts::ReadBytes(victim / "conf.xml"), kOriginal);
    EXPECT_EQ(EntriesOf(victim), std::vector<std::string>{"conf.xml"});
  }
  ASSERT_EQ(ExportToXml(ts::WidePath(shared / "own.xml").c_str()), 0);
  EXPECT_NE(ts::ReadBytes(victim / "conf.xml"), kOriginal);
  EXPECT_TRUE(fs::is_symlink(shared / "own.xml"));
}

TEST_F(SavePosix, ALinkLoopFails) {
  fs::create_symlink("b.xml", dir_ / "a.xml");
  fs::create_symlink("a.xml", dir_ / "b.xml");
  EXPECT_FALSE(Save(Small(), dir_ / "a.xml"));
  EXPECT_EQ(dir_.Entries(), (std::vector<std::string>{"a.xml", "b.xml", "host.xml"}));
}

TEST_F(SavePosix, APipeIsNotReplaced) {
  const fs::path pipe = dir_ / "pipe.xml";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_FALSE(Save(Small(), pipe));
  EXPECT_TRUE(fs::is_fifo(pipe));
}

// The export and the import of a pipe: refused at once, never waiting for a
// writer that may never come.
TEST_F(SavePosix, APipeIsNeitherImportedNorExported) {
  const fs::path pipe = dir_ / "pipe.xml";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::wstring path = ts::WidePath(pipe);
  const int status = ts::InChild([&] {
    ::alarm(10);  // a hang becomes SIGALRM
    if (ImportFromXml(path.c_str()) != 2) return 1;
    if (ExportToXml(path.c_str()) != -1) return 2;
    return 0;
  });
  EXPECT_EQ(status, 0) << "1: import, 2: export, 142: it hung";
  EXPECT_TRUE(fs::is_fifo(pipe));
}

std::function<void()>* before_the_save = nullptr;

void ActBeforeTheSave(const char* function, bool entering) {
  if (entering && std::string(function) == "cfg_free_wan_acceleration_settings" && before_the_save)
    (*before_the_save)();
}

// Someone who may write the folder swaps the file for a link between the
// load and the save: the save must not follow it into another folder.
TEST_F(SavePosix, AFileSwappedForALinkBetweenLoadAndSaveIsNotFollowed) {
  struct Case {
    const char* label;
    bool file_there;         // the export found a file
    bool aimed_at_existing;  // the link points to a file that exists
  } cases[] = {{"to a new name", true, false},
               {"to an existing file", true, true},
               {"where the export found nothing", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ts::TempDir dir;
    const fs::path target = dir / "host.xml", secret = dir / "secret";
    fs::create_directory(secret);
    if (c.file_there) ts::WriteBytes(target, kOriginal);
    if (c.aimed_at_existing) ts::WriteBytes(secret / "host.xml", "root's");
    std::function<void()> swap = [&] {
      fs::remove(target);
      fs::create_symlink(secret / "host.xml", target);
    };
    before_the_save = &swap;
    fake_host::SetCallObserver(ActBeforeTheSave);
    const int result = ExportToXml(ts::WidePath(target).c_str());
    fake_host::SetCallObserver(nullptr);
    before_the_save = nullptr;
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(fs::is_symlink(target));
    EXPECT_EQ(EntriesOf(secret), c.aimed_at_existing ? std::vector<std::string>{"host.xml"}
                                                     : std::vector<std::string>{});
    if (c.aimed_at_existing) {
      EXPECT_EQ(ts::ReadBytes(secret / "host.xml"), "root's");
    }
    EXPECT_EQ(EntriesOf(dir.path()), (std::vector<std::string>{"host.xml", "secret"}));
  }
}

// The folder swapped for a link instead: the save stays in the folder that
// the load opened, where the loaded file still is.
TEST_F(SavePosix, AFolderSwappedForALinkBetweenLoadAndSaveIsNotFollowed) {
  const fs::path folder = dir_ / "config", moved = dir_ / "moved", secret = dir_ / "secret";
  fs::create_directory(folder);
  fs::create_directory(secret);
  ts::WriteBytes(folder / "host.xml", kOriginal);
  std::function<void()> swap = [&] {
    fs::rename(folder, moved);
    fs::create_directory_symlink(secret, folder);
  };
  before_the_save = &swap;
  fake_host::SetCallObserver(ActBeforeTheSave);
  const int result = ExportToXml(ts::WidePath(folder / "host.xml").c_str());
  fake_host::SetCallObserver(nullptr);
  before_the_save = nullptr;
  EXPECT_EQ(result, 0);
  EXPECT_EQ(EntriesOf(secret), std::vector<std::string>{});
  EXPECT_NE(ts::ReadBytes(moved / "host.xml").find("<wan_optimization>"), std::string::npos);
  EXPECT_EQ(EntriesOf(moved), std::vector<std::string>{"host.xml"});
}

TEST_F(SavePosix, PathsWithoutAnExactNarrowFormReachNoFile) {
  const std::wstring folder = ts::WidePath(dir_.path());
  for (const wchar_t bad : {static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0xDFFF),
                            static_cast<wchar_t>(0x110000)}) {
    const std::wstring path = folder + L"/host" + bad + L".xml";
    EXPECT_FALSE(SaveConfigFile(Small(), path.c_str()));
    EXPECT_EQ(ExportToXml(path.c_str()), -1);
  }
  ExpectUntouched();
}

TEST_F(SavePosix, AReadOnlyFileIsRefused) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write any file; the check needs an ordinary user";
  ASSERT_EQ(::chmod(target_.c_str(), 0444), 0);
  EXPECT_FALSE(Save(Small(), target_));
  ExpectUntouched();
}

TEST_F(SavePosix, AFolderWithoutWritePermissionFails) {
  if (::geteuid() == 0)
    GTEST_SKIP() << "root ignores folder permissions; the check needs an ordinary user";
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0555), 0);
  EXPECT_FALSE(Save(Small(), target_));
  EXPECT_EQ(ExportToXml(ts::WidePath(target_).c_str()), -1);
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
  ExpectUntouched();
}

// A write that the file-size limit stops part-way, with SIGXFSZ ignored so
// that the write reports EFBIG instead of killing the process.
int UnderFileSizeLimit(rlim_t limit, const std::function<int()>& body) {
  return ts::InChild([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = {limit, limit};
    if (::setrlimit(RLIMIT_FSIZE, &small) != 0) return 90;
    return body();
  });
}

TEST_F(SavePosix, AWriteThatFailsPartWayLeavesTheFileAsItWas) {
  TiXmlDocument large;
  ASSERT_TRUE(LoadConfigFile(
      large, ts::WidePath(ts::DataFile("export/real/xkb-rules-base-extras.xml")).c_str()));
  const int status = UnderFileSizeLimit(4096, [&] { return Save(large, target_) ? 1 : 0; });
  EXPECT_EQ(status, 0) << "1: the save reported success";
  ExpectUntouched();
}

TEST_F(SavePosix, AnExportWhoseSaveFailsReportsItAndKeepsTheFile) {
  // A host file larger than the limit: the reprint cannot be completed.
  const std::string big = ts::ReadBytes(ts::DataFile("export/real/xkb-rules-base-extras.xml"));
  ts::WriteBytes(target_, big);
  const int status = UnderFileSizeLimit(static_cast<rlim_t>(big.size() / 2), [&] {
    const int result = ExportToXml(ts::WidePath(target_).c_str());
    if (result != -1) return 1;
    return fake_host::FreeCalls() == 1 && fake_host::OutstandingStrings() == 0 ? 0 : 2;
  });
  EXPECT_EQ(status, 0) << "1: the export did not report the failure; 2: settings not released";
  EXPECT_EQ(ts::ReadBytes(target_), big);
  EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"host.xml"});
}

}  // namespace
}  // namespace mavrelon

namespace mavrelon {
namespace {

int SectionsIn(const std::string& text) {
  int count = 0;
  for (std::size_t at = text.find("<wan_optimization>"); at != std::string::npos;
       at = text.find("<wan_optimization>", at + 1))
    ++count;
  return count;
}

// How many saves each writer tries; MAVRELON_CONCURRENT_EXPORTS sets it for a
// longer run.
int ExportsPerWriter() {
  const char* count = std::getenv("MAVRELON_CONCURRENT_EXPORTS");
  return count != nullptr ? static_cast<int>(std::strtol(count, nullptr, 10)) : 100;
}

constexpr int kWriters = 4;

// Every export that reports its file saved has its section in the file:
// exporters of one file, in several processes, follow each other from the
// load to the rename instead of each renaming over the other's save.
TEST_F(SavePosix, ParallelExportsInProcessesAllKeepTheirSections) {
  const int per_writer = ExportsPerWriter();
  std::vector<pid_t> children;
  for (int writer = 0; writer < kWriters; ++writer) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      int refused = 0;
      for (int i = 0; i < per_writer; ++i)
        refused += ExportToXml(ts::WidePath(target_).c_str()) == 0 ? 0 : 1;
      ::_exit(refused < 255 ? refused : 255);
    }
    ASSERT_GT(pid, 0);
    children.push_back(pid);
  }
  int saved = 0;
  for (const pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    saved += per_writer - WEXITSTATUS(status);
  }
  EXPECT_EQ(saved, kWriters * per_writer);
  EXPECT_EQ(SectionsIn(ts::ReadBytes(target_)), saved);
  EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"host.xml"});
}

// The same for threads of one process: each holds its own descriptor of the
// file, and flock's locks exclude one open file from another.
TEST_F(SavePosix, ParallelWritersInThreadsAllKeepTheirSections) {
  const int per_writer = ExportsPerWriter();
  std::vector<int> saved(kWriters, 0);
  std::vector<std::thread> threads;
  threads.reserve(kWriters);
  for (int writer = 0; writer < kWriters; ++writer) {
    threads.emplace_back([&, writer] {
      for (int i = 0; i < per_writer; ++i) {
        ConfigXmlWriter exporting;
        exporting.Load(ts::WidePath(target_).c_str());
        if (exporting.OverwriteAllowed() == Overwrite::kRefused) continue;
        exporting.WriteFlag(L"wan_optimization", true);
        if (exporting.Save(ts::WidePath(target_).c_str())) ++saved[writer];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  int total = 0;
  for (const int count : saved) total += count;
  EXPECT_EQ(total, kWriters * per_writer);
  EXPECT_EQ(SectionsIn(ts::ReadBytes(target_)), total);
}

}  // namespace
}  // namespace mavrelon
