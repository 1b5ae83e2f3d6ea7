// The files that the tool keeps beside the store (the undo backup, the
// lock) and the log: what undo puts back after each kind of change, what a
// backup that is not one does, and what a planted link, a pipe or another
// user's file there does, to root and to the store's owner.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tool_fixture.h"

namespace tools_test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing_support::ReadBytes;
using testing_support::WriteBytes;

constexpr int kOtherUser = 4242;

fs::path Backup(const fs::path& store) { return store.string() + ".undo"; }

struct stat StatOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info;
}

class BackupTest : public ToolTest {
 protected:
  std::uint32_t Cache() const { return Show()["max_disk_cache_size_mb"].get<std::uint32_t>(); }
  void Undo() const {
    const ToolRun run = Run({"undo"});
    ASSERT_EQ(run.status, 0) << run.err;
  }
};

// The backup is no wider to read than the store, and whose the store is.
TEST_F(BackupTest, TheBackupHasTheStoresOwnerAndPermissions) {
  Set({"max_disk_cache_size_mb=5"});
  ASSERT_EQ(::chown(store().c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(store().c_str(), 0640), 0);
  // An older backup, as a looser tool left it, is not kept as it was.
  WriteBytes(Backup(store()), "");
  ASSERT_EQ(::chmod(Backup(store()).c_str(), 0644), 0);
  Set({"enabled=0"});
  const struct stat backup = StatOf(Backup(store()));
  EXPECT_EQ(backup.st_mode & 07777, 0640u);
  EXPECT_EQ(backup.st_uid, 65534u);
  EXPECT_EQ(backup.st_gid, 65534u);

  fs::remove(Backup(store()));
  ASSERT_EQ(::chmod(store().c_str(), 0600), 0);
  Set({"enabled=1"});
  EXPECT_EQ(StatOf(Backup(store())).st_mode & 07777, 0600u);
}

// Each line: what changes the store, then what undo must put back.
TEST_F(BackupTest, PutsBackTheStoreBeforeTheLastChangeThatChangedIt) {
  const fs::path off = ConfigFile("off.xml",
                                  "<quorvane_configuration><wan_optimization>"
                                  "<max_disk_cache_size_mb>2</max_disk_cache_size_mb>"
                                  "</wan_optimization></quorvane_configuration>");
  Set({"max_disk_cache_size_mb=1"});
  ASSERT_EQ(Run({"import", off.string()}).status, 0);
  // An import that changes nothing must not take the way back to 1.
  ToolRun again = Run({"import", off.string()});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_THAT(again.err, HasSubstr("already matched it"));
  Undo();
  EXPECT_EQ(Cache(), 1u);
  // Nor may a set of the value that is stored.
  Set({"max_disk_cache_size_mb=3"});
  Set({"max_disk_cache_size_mb=3"});
  Undo();
  EXPECT_EQ(Cache(), 1u);
  // A second undo takes the first back.
  Undo();
  EXPECT_EQ(Cache(), 3u);
}

// A change that was not committed leaves the way back as it was. The store
// is its owner's, who made it read-only: the change that the owner tries is
// refused at the store, after the scratch copy took it.
TEST_F(BackupTest, AChangeThatFailsLeavesTheBackupAsItWas) {
  Set({"max_disk_cache_size_mb=1"});
  Set({"max_disk_cache_size_mb=2"});
  for (const fs::path& path :
       {dir_.path(), store(), Backup(store()), fs::path(store().string() + ".lock")})
    ASSERT_EQ(::chown(path.c_str(), kOtherUser, kOtherUser), 0) << path;
  ASSERT_EQ(::chmod(temp().c_str(), 01777), 0);
  ASSERT_EQ(::chmod((dir_ / "output").c_str(), 0777), 0);
  ASSERT_EQ(::chmod(store().c_str(), 0400), 0);
  const std::string store_before = ReadBytes(store());
  const std::string backup_before = ReadBytes(Backup(store()));
  ToolOptions as_owner;
  as_owner.user = kOtherUser;
  const ToolRun run = Run({"set", "max_disk_cache_size_mb=3"}, as_owner);
  EXPECT_EQ(run.status, 2);
  EXPECT_THAT(run.err, HasSubstr("nothing was changed"));
  EXPECT_EQ(ReadBytes(store()), store_before);
  EXPECT_EQ(ReadBytes(Backup(store())), backup_before);
  // So does an undo that cannot put the store back.
  const ToolRun undo = Run({"undo"}, as_owner);
  EXPECT_EQ(undo.status, 2);
  EXPECT_THAT(undo.err, HasSubstr("the settings store and its backup are as they were"));
  EXPECT_EQ(ReadBytes(store()), store_before);
  EXPECT_EQ(ReadBytes(Backup(store())), backup_before);
  ASSERT_EQ(::chmod(store().c_str(), 0600), 0);
  Undo();
  EXPECT_EQ(Cache(), 1u);
}

// An undo whose backup cannot be written (past the file size limit, as on a
// full disk) puts nothing back: the way back to the store it would replace
// must not be lost.
TEST_F(BackupTest, AnUndoThatCannotKeepTheStoreItReplacesChangesNothing) {
  Set({"max_disk_cache_size_mb=1"});
  Set({"database_path=/" + std::string(3000, 'd')});
  const std::string store_before = ReadBytes(store());
  const std::string backup_before = ReadBytes(Backup(store()));
  ToolOptions options;
  options.file_size_limit = 2000;  // the store put back fits, the store it replaces does not
  const ToolRun run = Run({"undo"}, options);
  EXPECT_EQ(run.status, 2);
  EXPECT_THAT(run.err, HasSubstr("cannot write the backup " + Backup(store()).string()));
  EXPECT_EQ(ReadBytes(store()), store_before);
  EXPECT_EQ(ReadBytes(Backup(store())), backup_before);
  Undo();
  Undo();
  EXPECT_EQ(ReadBytes(store()), store_before);
}

// A set that could be made but not taken back, because the backup that undo
// of it writes would be larger than undo reads, is refused before anything
// is written. Each backslash of the store takes four bytes of that backup,
// which holds four stores: 68.8 MB, past 64 MiB.
TEST_F(BackupTest, ASetThatUndoCouldNotTakeBackIsRefused) {
  const std::string large = "{\"other\": \"" +
                            std::string(std::string::size_type{2} * 4300000, '\\') +
                            "\", \"wan_acceleration\": {}}";
  WriteBytes(store(), large);
  const ToolRun run = Run({"set", "enabled=0"});
  EXPECT_EQ(run.status, 2);
  EXPECT_THAT(run.err, HasSubstr("the store is too large to be changed with a backup"));
  EXPECT_THAT(run.err, HasSubstr("nothing was changed"));
  EXPECT_EQ(ReadBytes(store()), large);
  EXPECT_FALSE(fs::exists(Backup(store())));
}

// One store, two names: the backup is the resolved store's, as the lock is,
// so a change through either name is the last change.
TEST_F(BackupTest, ALinkToTheStoreAndTheStoreShareOneBackup) {
  Set({"max_disk_cache_size_mb=1"});
  const fs::path link = dir_ / "link.json";
  fs::create_symlink(store(), link);
  std::map<std::string, std::string> through_link = Environment();
  through_link["TARNEXA_STORE"] = link.string();
  ASSERT_EQ(RunTool({"set", "max_disk_cache_size_mb=2"}, through_link, dir_ / "output").status, 0);
  Set({"max_disk_cache_size_mb=3"});
  const ToolRun run = RunTool({"undo"}, through_link, dir_ / "output");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Cache(), 2u);
  EXPECT_FALSE(fs::exists(Backup(link)));
}

// A link at the backup's name is not followed even to a file beside the
// store, in the store's own folder, nor to the store itself: neither the
// file it leads to nor the link changes.
TEST_F(BackupTest, ALinkAtTheBackupsNameIsNotFollowedWithinTheFolder) {
  Set({"max_disk_cache_size_mb=1"});
  const fs::path victim = dir_ / "victim.txt";
  WriteBytes(victim, "mine\n");
  for (const fs::path& target : {fs::path("victim.txt"), victim, fs::path("store.json")}) {
    SCOPED_TRACE(target);
    fs::remove(Backup(store()));
    fs::create_symlink(target, Backup(store()));
    const std::string store_before = ReadBytes(store());
    for (const std::vector<std::string>& command :
         std::vector<std::vector<std::string>>{{"set", "max_disk_cache_size_mb=2"}, {"undo"}}) {
      const ToolRun run = Run(command);
      EXPECT_EQ(run.status, 2) << command[0] << ": " << run.err;
      EXPECT_THAT(run.err, HasSubstr("(a symbolic link is there, and it is not followed)"))
          << command[0];
      EXPECT_EQ(ReadBytes(store()), store_before) << command[0];
      EXPECT_EQ(ReadBytes(victim), "mine\n") << command[0];
      EXPECT_TRUE(fs::is_symlink(Backup(store()))) << command[0];
    }
  }
}

// What is at the backup's name is read only when it is a regular file of
// the right owner, and never waited on: undo refuses, and neither file
// changes.
class UnusableBackupTest : public BackupTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(UnusableBackupTest, UndoExitsWith2AndChangesNothing) {
  Set({"max_disk_cache_size_mb=1"});
  Set({"max_disk_cache_size_mb=2"});
  const std::string store_before = ReadBytes(store());
  const fs::path backup = Backup(store());
  fs::remove(backup);
  const std::string kind = GetParam();
  std::string expected;
  if (kind == "pipe") {
    ASSERT_EQ(::mkfifo(backup.c_str(), 0600), 0);
    expected = "(it is not a regular file)";
  } else if (kind == "endless") {
    fs::create_symlink("/dev/zero", backup);
    expected = "(a symbolic link is there, and it is not followed)";
  } else if (kind == "folder") {
    fs::create_directory(backup);
    expected = "(it is not a regular file)";
  } else if (kind == "empty") {  // a touch: it would put back no store
    WriteBytes(backup, "");
    expected = "is empty, which no backup that undo writes is";
  } else if (kind == "foreign") {
    WriteBytes(backup, "{}");
    ASSERT_EQ(::chown(backup.c_str(), kOtherUser, kOtherUser), 0);
    expected = "(it belongs to another user than the store's owner or the caller)";
  } else if (kind == "put_back_not_text") {
    WriteBytes(backup,
               nlohmann::json{{"undo", {{{"store", store_before}, {"put_back", 7}}}}}.dump());
    expected = "is not one that undo wrote";
  } else if (kind == "put_back_not_a_store") {
    WriteBytes(
        backup,
        nlohmann::json{{"undo", {{{"store", store_before}, {"put_back", "[1, 2]"}}}}}.dump());
    expected = "holds no store that could be read back";
  } else {
    WriteBytes(backup, "{\"undo\": 7, garbage");
    expected = "is not one that undo wrote";
  }
  const bool is_backup_text = kind == "garbage" || kind.rfind("put_back", 0) == 0;
  const std::string backup_before = is_backup_text ? ReadBytes(backup) : std::string();
  const struct stat before = StatOf(backup);
  for (const char* dry : {"--dry-run", ""}) {
    std::vector<std::string> arguments = {"undo"};
    if (*dry) arguments.emplace_back(dry);
    const ToolRun run = Run(arguments);
    EXPECT_EQ(run.status, 2) << kind;
    EXPECT_THAT(run.err, HasSubstr(backup.string())) << kind;
    EXPECT_THAT(run.err, HasSubstr(expected)) << kind;
    EXPECT_THAT(run.err, Not(HasSubstr("put back"))) << kind;
  }
  EXPECT_EQ(ReadBytes(store()), store_before);
  const struct stat after = StatOf(backup);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtime, before.st_mtime);
  if (!is_backup_text) return;
  EXPECT_EQ(ReadBytes(backup), backup_before);
  // A backup that is none is no reason to refuse a later change, which
  // starts the way back afresh; the store still reads.
  EXPECT_EQ(Run({"show"}).status, 0);
  Set({"max_disk_cache_size_mb=3"});
  Undo();
  EXPECT_EQ(ReadBytes(store()), store_before);
}

INSTANTIATE_TEST_SUITE_P(Kinds, UnusableBackupTest,
                         ::testing::Values("pipe", "endless", "folder", "empty", "foreign",
                                           "garbage", "put_back_not_text", "put_back_not_a_store"));

// A store that was changed without the tool is not "undone" to a backup of
// another store.
TEST_F(BackupTest, ABackupOfAnotherStoreIsRefused) {
  Set({"max_disk_cache_size_mb=1"});
  Set({"max_disk_cache_size_mb=2"});
  WriteBytes(store(), "{\"wan_acceleration\": {\"max_disk_cache_size_mb\": 7}}\n");
  const ToolRun run = Run({"undo"});
  EXPECT_EQ(run.status, 2);
  EXPECT_THAT(run.err, HasSubstr("is not of the settings store as it is now"));
  EXPECT_EQ(Cache(), 7u);
}

// What a backup written before the backup named its store holds is put back.
TEST_F(BackupTest, ABackupThatIsAStoreIsPutBack) {
  Set({"max_disk_cache_size_mb=2"});
  WriteBytes(Backup(store()), "{\"wan_acceleration\": {\"max_disk_cache_size_mb\": 1}}\n");
  Undo();
  EXPECT_EQ(Cache(), 1u);
  Undo();
  EXPECT_EQ(Cache(), 2u);
}

// In a folder that everyone may write (sticky, as /tmp), another user plants
// links where the store's companions go, to files of root's.
class SharedFolderTest : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
    fs::create_directory(shared());
    ASSERT_EQ(::chmod(shared().c_str(), 01777), 0);
    fs::create_directory(dir_ / "victim");
    ASSERT_EQ(::chmod((dir_ / "victim").c_str(), 0700), 0);
  }
  fs::path shared() const { return dir_ / "shared"; }
  fs::path shared_store() const { return shared() / "settings.json"; }
  std::map<std::string, std::string> SharedEnvironment() const {
    std::map<std::string, std::string> environment = Environment();
    environment["TARNEXA_STORE"] = shared_store().string();
    environment["TARNEXA_LOG"] = (shared() / "QV_CONFIGD.log").string();
    return environment;
  }
  ToolRun RunShared(const std::vector<std::string>& arguments) const {
    return RunTool(arguments, SharedEnvironment(), dir_ / "output");
  }
};

TEST_F(SharedFolderTest, APlantedLinkIsNeverFollowed) {
  ASSERT_EQ(RunShared({"set", "max_disk_cache_size_mb=1"}).status, 0);
  const fs::path rootfile = dir_ / "victim" / "rootfile";
  WriteBytes(rootfile, "root's\n");
  struct Case {
    const char* name;  // in the shared folder
    std::vector<std::string> command;
    const char* says;
  } cases[] = {
      {"settings.json.lock", {"set", "enabled=0"}, "cannot take the lock"},
      {"settings.json.undo", {"set", "enabled=0"}, "cannot keep the backup"},
      {"settings.json.undo", {"undo"}, "cannot read the backup"},
      {"QV_CONFIGD.log",
       {"import", Example("quorvane_configuration.xml").string()},
       "could not be written"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string store_before = ReadBytes(shared_store());
    fs::remove(shared() / c.name);
    const fs::path created = dir_ / "victim" / "created-by-root";
    for (const fs::path& target : {rootfile, created}) {
      fs::remove(shared() / c.name);
      fs::create_symlink(target, shared() / c.name);
      ASSERT_EQ(::lchown((shared() / c.name).c_str(), kOtherUser, kOtherUser), 0);
      const ToolRun run = RunShared(c.command);
      EXPECT_EQ(run.status, 2) << run.err;
      EXPECT_THAT(run.err, HasSubstr(c.says));
      EXPECT_THAT(run.err, HasSubstr((shared() / c.name).string()));
      EXPECT_EQ(ReadBytes(rootfile), "root's\n");
      EXPECT_FALSE(fs::exists(created));
      EXPECT_EQ(ReadBytes(shared_store()), store_before);
      EXPECT_TRUE(fs::is_symlink(shared() / c.name));
    }
    fs::remove(shared() / c.name);
  }
}

// Another user's link where a new store goes, leading to nothing: root's set
// and import refuse it, and make nothing where it leads or beside it.
TEST_F(SharedFolderTest, ANewStoreIsNotMadeThroughAPlantedLink) {
  const fs::path created = dir_ / "victim" / "created-by-root";
  const std::string user = std::to_string(kOtherUser);
  const std::string reuid = "--reuid=" + user, regid = "--regid=" + user;
  const pid_t planter = ::fork();
  if (planter == 0) {
    ::execlp("setpriv", "setpriv", reuid.c_str(), regid.c_str(), "--clear-groups", "ln", "-s",
             created.c_str(), shared_store().c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(planter, &status, 0), planter);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ASSERT_EQ(StatOf(shared_store()).st_uid, static_cast<uid_t>(kOtherUser));
  const std::vector<std::vector<std::string>> commands = {
      {"set", "max_disk_cache_size_mb=1"},
      {"import", Example("quorvane_configuration.xml").string()},
  };
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(command[0]);
    const ToolRun run = RunShared(command);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_THAT(run.err, HasSubstr("cannot use the store " + shared_store().string()));
    EXPECT_THAT(run.err, HasSubstr("symbolic link on the way belongs to another user"));
    EXPECT_TRUE(fs::is_symlink(shared_store()));
    EXPECT_TRUE(fs::is_empty(dir_ / "victim"));
    for (const auto& entry : fs::directory_iterator(shared()))
      EXPECT_EQ(entry.path(), shared_store());
  }
  // Root's own link that leads to nothing is not where a new store goes
  // either.
  ASSERT_EQ(::lchown(shared_store().c_str(), 0, 0), 0);
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(command[0] + " through root's link");
    const ToolRun run = RunShared(command);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_THAT(run.err, HasSubstr("cannot make the store " + shared_store().string()));
    EXPECT_THAT(run.err, HasSubstr("symbolic link"));
    EXPECT_TRUE(fs::is_empty(dir_ / "victim"));
  }
}

// Links in the shared folder to root's files, as export's file: another
// user's is not followed, to a file or to nothing, and no file is made
// through a link that leads to nothing; root's own link to a file is.
TEST_F(SharedFolderTest, ExportFollowsOnlyTheLinksTheKernelsProtectionWould) {
  const fs::path conf = dir_ / "victim" / "conf.xml";
  const std::string original = ReadBytes(Example("quorvane_configuration.xml"));
  const auto plant = [&](const char* name, const char* to, uid_t owner) {
    fs::create_symlink(dir_ / "victim" / to, shared() / name);
    ASSERT_EQ(::lchown((shared() / name).c_str(), owner, owner), 0);
  };
  plant("c.xml", "conf.xml", kOtherUser);
  plant("new.xml", "created.xml", kOtherUser);
  plant("own-new.xml", "made.xml", 0);
  plant("own.xml", "conf.xml", 0);
  struct Case {
    const char* name;
    bool replace;
    int status;
    const char* says;
  } cases[] = {
      {"c.xml", false, 2, "belongs to another user"},
      {"c.xml", true, 2, "belongs to another user"},
      {"new.xml", false, 2, "belongs to another user"},
      {"new.xml", true, 2, "belongs to another user"},
      {"own-new.xml", false, 2, "leads to no file"},
      {"own-new.xml", true, 2, "leads to no file"},
      {"own.xml", true, 0, "exported"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.replace ? " --replace" : ""));
    WriteBytes(conf, original);
    std::vector<std::string> command = {"export"};
    if (c.replace) command.emplace_back("--replace");
    command.push_back((shared() / c.name).string());
    const ToolRun run = RunShared(command);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_THAT(run.err, HasSubstr(c.says));
    EXPECT_EQ(ReadBytes(conf) == original, c.status != 0);
    EXPECT_TRUE(fs::is_symlink(shared() / c.name));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_ / "victim"))
      names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"conf.xml"});
  }
}

// Another user's file where the store goes, in the shared folder, is not
// taken as root's store: not read, not written, and no backup of it is made.
TEST_F(SharedFolderTest, AnotherUsersStoreIsRefused) {
  WriteBytes(shared_store(), "{\"wan_acceleration\": {\"max_disk_cache_size_mb\": 7}}\n");
  ASSERT_EQ(::chown(shared_store().c_str(), kOtherUser, kOtherUser), 0);
  ASSERT_EQ(::chmod(shared_store().c_str(), 0666), 0);
  const std::string before = ReadBytes(shared_store());
  const std::vector<std::vector<std::string>> commands = {
      {"set", "max_disk_cache_size_mb=1"},
      {"get", "max_disk_cache_size_mb"},
      {"import", Example("quorvane_configuration.xml").string()},
      {"undo"},
  };
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(command[0]);
    const ToolRun run = RunShared(command);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_THAT(run.err, HasSubstr(shared_store().string()));
    EXPECT_THAT(run.err, HasSubstr("belongs to another user"));
    EXPECT_EQ(run.out.find('7'), std::string::npos) << run.out;
    EXPECT_EQ(ReadBytes(shared_store()), before);
    for (const auto& entry : fs::directory_iterator(shared()))
      EXPECT_EQ(entry.path(), shared_store());
  }
}

// Another user's file where a companion goes is not used by root, and
// nothing is written to it.
TEST_F(SharedFolderTest, AnotherUsersFileIsRefused) {
  ASSERT_EQ(RunShared({"set", "max_disk_cache_size_mb=1"}).status, 0);
  for (const char* name : {"settings.json.lock", "settings.json.undo", "QV_CONFIGD.log"}) {
    SCOPED_TRACE(name);
    const fs::path planted = shared() / name;
    fs::remove(planted);
    WriteBytes(planted, "");
    ASSERT_EQ(::chown(planted.c_str(), kOtherUser, kOtherUser), 0);
    ASSERT_EQ(::chmod(planted.c_str(), 0666), 0);
    const std::string store_before = ReadBytes(shared_store());
    const ToolRun run = std::string(name) == "QV_CONFIGD.log"
                            ? RunShared({"import", Example("quorvane_configuration.xml").string()})
                            : RunShared({"set", "enabled=0"});
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_THAT(run.err,
                HasSubstr(std::string(name) == "QV_CONFIGD.log" ? "could not be written"
                                                                : "belongs to another user"));
    EXPECT_EQ(ReadBytes(planted), "");
    EXPECT_EQ(ReadBytes(shared_store()), store_before);
    fs::remove(planted);
    fs::remove(shared() / "settings.json.undo");
  }
}

// Root's change of a user's store leaves its companions to that user, who
// can go on using the store afterwards; a lock file the user may only read
// serves as well.
TEST_F(SharedFolderTest, RootDoesNotLockTheStoresOwnerOut) {
  const fs::path home = dir_ / "home";
  fs::create_directory(home);
  ASSERT_EQ(::chown(home.c_str(), kOtherUser, kOtherUser), 0);
  ASSERT_EQ(::chmod(home.c_str(), 0700), 0);
  std::map<std::string, std::string> environment = Environment();
  environment["TARNEXA_STORE"] = (home / "settings.json").string();
  environment["TARNEXA_LOG"] = (home / "QV_CONFIGD.log").string();
  ToolOptions as_user;
  as_user.user = kOtherUser;
  ASSERT_EQ(::chmod(temp().c_str(), 01777), 0);
  ASSERT_EQ(::chmod((dir_ / "output").c_str(), 0777), 0);
  ToolRun run = RunTool({"set", "max_disk_cache_size_mb=1"}, environment, dir_ / "output", as_user);
  ASSERT_EQ(run.status, 0) << run.err;

  run = RunTool({"set", "max_disk_cache_size_mb=2"}, environment, dir_ / "output");  // root
  ASSERT_EQ(run.status, 0) << run.err;
  for (const char* name : {"settings.json.lock", "settings.json.undo"}) {
    EXPECT_EQ(StatOf(home / name).st_uid, static_cast<uid_t>(kOtherUser)) << name;
  }
  ASSERT_EQ(::chmod((home / "settings.json.lock").c_str(), 0400), 0);
  run = RunTool({"set", "max_disk_cache_size_mb=3"}, environment, dir_ / "output", as_user);
  EXPECT_EQ(run.status, 0) << run.err;
  run = RunTool({"undo"}, environment, dir_ / "output", as_user);
  EXPECT_EQ(run.status, 0) << run.err;
  run = RunTool({"get", "max_disk_cache_size_mb"}, environment, dir_ / "output", as_user);
  EXPECT_EQ(run.out, "2\n") << run.err;
}

}  // namespace
}  // namespace tools_test
