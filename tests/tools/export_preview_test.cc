// export --dry-run: the diff of what the export would save, with nothing
// written; and export --replace writes nothing when the bytes would be the
// same.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "posix/program_child.h"
#include "tool_fixture.h"

namespace tools_test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing_support::ReadBytes;
using testing_support::WriteBytes;

// What a folder holds, and when each thing in it and the folder itself were
// last changed: a write, a rename over a file, a file made and removed
// again all show.
struct Seen {
  std::string bytes;  // a regular file's; a link's target
  ino_t inode;
  long long modified_ns;
  long long changed_ns;
  bool operator==(const Seen& o) const {
    return bytes == o.bytes && inode == o.inode && modified_ns == o.modified_ns &&
           changed_ns == o.changed_ns;
  }
};

std::map<std::string, Seen> Look(const fs::path& folder) {
  std::map<std::string, Seen> seen;
  auto add = [&](const fs::path& path, const std::string& bytes) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    seen[path.string()] = {bytes, st.st_ino, st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec,
                           st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec};
  };
  add(folder, "");
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_symlink()) {
      add(entry.path(), fs::read_symlink(entry.path()).string());
    } else {
      add(entry.path(), entry.is_regular_file() ? ReadBytes(entry.path()) : "");
    }
  }
  return seen;
}

class ExportPreviewTest : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    fs::create_directory(host_dir());
    Set({"enabled=1", "protocols=http,ftp", "max_disk_cache_size_mb=300"});
  }
  // The file's own folder, which holds nothing else.
  fs::path host_dir() const { return dir_ / "host"; }
  fs::path HostFile(const std::string& text) const {
    WriteBytes(host_dir() / "conf.xml", text);
    return host_dir() / "conf.xml";
  }

  // patch(1) applies diff to a copy of before; gives what it made.
  std::string Patched(const std::string& before, const std::string& diff) const {
    const fs::path copy = dir_ / "patched";
    const fs::path patch = dir_ / "preview.diff";
    WriteBytes(copy, before);
    WriteBytes(patch, diff);
    EXPECT_TRUE(testing_support::PatchApplies(copy.string(), patch.string())) << diff;
    return ReadBytes(copy);
  }
};

const char kHostText[] =
    "<?xml version=\"1.0\"?>\n<quorvane_configuration>\n    <proxy port=\"8080\" />\n"
    "    <wan_optimization>\n        <enabled>0</enabled>\n    </wan_optimization>\n"
    "    <logging level=\"2\" />\n</quorvane_configuration>\n";

// For each way and each file, the dry run leaves the folder as it was, and
// its diff, applied by patch(1) to the file, gives exactly the bytes that
// the export then writes; printed and in JSON alike.
TEST_F(ExportPreviewTest, TheDiffIsWhatTheExportThenWritesAndNothingIsWritten) {
  struct Case {
    const char* name;
    const char* text;  // null: no file
  };
  const Case cases[] = {
      {"a host file with a section", kHostText},
      {"no file", nullptr},
      {"a blank file", "  \n"},
      {"a root alone without a line end", "<quorvane_configuration/>"},
      {"line ends CR LF",
       "<quorvane_configuration>\r\n  <proxy/>\r\n</quorvane_configuration>\r\n"},
  };
  for (const ExportWay& way : kExportWays) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(way.name) + ": " + c.name);
      const fs::path file = host_dir() / "conf.xml";
      fs::remove(file);
      if (c.text != nullptr) WriteBytes(file, c.text);
      const std::string before = c.text != nullptr ? c.text : "";

      std::vector<std::string> arguments = ExportArguments(way, file);
      arguments.insert(arguments.begin() + 1, "--dry-run");
      const std::map<std::string, Seen> seen = Look(host_dir());
      const ToolRun printed = Run(arguments);
      arguments.emplace_back("--json");
      const ToolRun json = Run(arguments);
      EXPECT_TRUE(Look(host_dir()) == seen) << "the dry run changed the file's folder";
      ASSERT_EQ(printed.status, 0) << printed.err;
      ASSERT_EQ(json.status, 0) << json.err;
      EXPECT_THAT(printed.err, HasSubstr("nothing was written"));
      const nlohmann::json report = Json(json);
      EXPECT_EQ(report["command"], "export --dry-run");
      EXPECT_EQ(report["dry_run"], true);
      EXPECT_EQ(report["changed"], false);
      EXPECT_EQ(report["would_change"], true);
      const std::string diff = report["diff"];
      // The terminal's copy shows a CR as the two characters \r.
      std::string shown;
      for (char ch : diff) shown += ch == '\r' ? std::string("\\r") : std::string(1, ch);
      EXPECT_EQ(printed.out, shown);
      EXPECT_EQ(diff.rfind(c.text != nullptr ? "--- " + file.string() : "--- /dev/null", 0), 0u)
          << diff;

      const ToolRun real = Run(ExportArguments(way, file));
      ASSERT_EQ(real.status, 0) << real.err;
      EXPECT_EQ(Patched(before, diff), ReadBytes(file));
    }
  }
}

// What the export refuses, its dry run refuses with the same words and the
// same refusal in JSON, exit 2, and the folder stays as it was.
TEST_F(ExportPreviewTest, RefusesWhatTheExportRefusesWithItsReason) {
  struct Case {
    const char* name;
    const char* text;
    const char* link;  // made at the file's name instead, when not null
  };
  const Case cases[] = {
      {"not well formed", "<quorvane_configuration><wan_optimization></quorvane_configuration>",
       nullptr},
      {"text after the root", "<quorvane_configuration/>trailing", nullptr},
      {"a reference read as another character",
       "<quorvane_configuration><note>&#xFEFF;x</note></quorvane_configuration>\n", nullptr},
      {"too short to be a file", "<a/", nullptr},
      {"a link that leads to no file", nullptr, "nowhere.xml"},
  };
  for (const ExportWay& way : kExportWays) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(way.name) + ": " + c.name);
      const fs::path file = host_dir() / "conf.xml";
      fs::remove(file);
      if (c.link != nullptr) {
        fs::create_symlink(c.link, file);
      } else {
        WriteBytes(file, c.text);
      }
      std::vector<std::string> arguments = ExportArguments(way, file);
      arguments.emplace_back("--json");
      std::vector<std::string> dry = arguments;
      dry.insert(dry.begin() + 1, "--dry-run");

      const std::map<std::string, Seen> seen = Look(host_dir());
      const ToolRun preview = Run(dry);
      EXPECT_TRUE(Look(host_dir()) == seen) << "the dry run changed the file's folder";
      const ToolRun real = Run(arguments);
      EXPECT_EQ(preview.status, 2) << preview.err;
      EXPECT_EQ(real.status, 2) << real.err;
      const nlohmann::json previewed = Json(preview);
      const nlohmann::json refused = Json(real);
      EXPECT_EQ(previewed.value("refusal", "none"), refused.value("refusal", "none"));
      EXPECT_EQ(previewed.value("errors", nlohmann::json()),
                refused.value("errors", nlohmann::json()));
      EXPECT_FALSE(previewed.contains("diff"));
      EXPECT_THAT(preview.err, HasSubstr("unchanged"));
    }
  }
}

// A second export --replace with the same settings finds the bytes it would
// write and leaves the file alone: same inode, same times, nothing beside it.
TEST_F(ExportPreviewTest, ReplaceWritesNothingWhenTheBytesWouldBeTheSame) {
  const fs::path file = HostFile(kHostText);
  const ToolRun first = Run({"export", "--replace", "--json", file.string()});
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(Json(first)["changed"], true);

  const std::map<std::string, Seen> seen = Look(host_dir());
  const ToolRun again = Run({"export", "--replace", file.string()});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_THAT(again.err, HasSubstr("unchanged"));
  const ToolRun json = Run({"export", "--replace", "--json", file.string()});
  EXPECT_EQ(Json(json)["changed"], false);
  EXPECT_TRUE(Look(host_dir()) == seen) << "a second export --replace wrote the file";

  const ToolRun preview = Run({"export", "--replace", "--dry-run", "--json", file.string()});
  EXPECT_EQ(preview.status, 0) << preview.err;
  EXPECT_EQ(Json(preview)["would_change"], false);
  EXPECT_EQ(Json(preview)["diff"], "");

  // Another value is another byte: written.
  Set({"max_disk_cache_size_mb=301"});
  const ToolRun changed = Run({"export", "--replace", "--json", file.string()});
  EXPECT_EQ(Json(changed)["changed"], true);
  EXPECT_THAT(ReadBytes(file), HasSubstr("<max_disk_cache_size_mb>301</max_disk_cache_size_mb>"));
  EXPECT_FALSE(Look(host_dir()) == seen);
}

// On the terminal each line of the diff has its controls escaped; the JSON
// carries the file's text as it is.
TEST_F(ExportPreviewTest, TheDiffReachesTheTerminalEscaped) {
  const std::string hostile = "\x1b]0;PWN\x07\x1b[31m\xc2\x9b?25l";
  const fs::path file = HostFile("<quorvane_configuration>\n<!-- " + hostile +
                                 " -->\n<wan_optimization/>\n</quorvane_configuration>\n");
  const ToolRun printed = Run({"export", "--replace", "--dry-run", file.string()});
  ASSERT_EQ(printed.status, 0) << printed.err;
  EXPECT_THAT(printed.out, Not(HasSubstr("\x1b")));
  EXPECT_THAT(printed.out, Not(HasSubstr("\x07")));
  EXPECT_THAT(printed.out, Not(HasSubstr("\xc2\x9b")));
  EXPECT_THAT(printed.out, HasSubstr("\\x1b]0;PWN\\x07\\x1b[31m\\u009b?25l"));
  const ToolRun json = Run({"export", "--replace", "--dry-run", "--json", file.string()});
  EXPECT_THAT(Json(json)["diff"].get<std::string>(), HasSubstr(hostile));
}

TEST_F(ExportPreviewTest, StandardOutputHasNoDryRun) {
  const ToolRun run = Run({"export", "--dry-run", "-"});
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr("--dry-run"));
}

}  // namespace
}  // namespace tools_test
