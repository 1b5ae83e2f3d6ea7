// What the host's side can refuse: its store cannot be read, its log cannot
// be opened, its component query says no. The export then writes nothing;
// the import goes on with what it has.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fake_host.h"
#include "fault_fixture.h"
#include "files.h"
#include "mavrelon.h"
#include "port/port.h"

namespace faults {
namespace {

namespace fs = std::filesystem;
namespace ts = testing_support;
using fake_host::Settings;

enum class Target { kMissing, kFile, kFolder };

struct UnreadStoreCase {
  const char* name;
  Target target;
  std::string content;  // of the file, or of a file inside the folder
};

class UnreadStore : public FaultTest, public ::testing::WithParamInterface<UnreadStoreCase> {};

// Whatever is at the path, blank files included (which an export with
// settings would replace): it stays as it was, and nothing appears beside it.
TEST_P(UnreadStore, TheExportGivesZeroAndTouchesNothing) {
  const UnreadStoreCase& c = GetParam();
  if (c.target == Target::kFile) Write(c.content);
  if (c.target == Target::kFolder) {
    fs::create_directory(file_);
    ts::WriteBytes(file_ / "inside.xml", c.content);
  }
  const std::vector<std::string> before = dir_.Entries();
  fake_host::SetGetSucceeds(false);

  EXPECT_EQ(ExportToXml(Path().c_str()), 0);
  EXPECT_EQ(dir_.Entries(), before);
  if (c.target == Target::kFile) {
    EXPECT_EQ(Read(), c.content);
  } else if (c.target == Target::kFolder) {
    EXPECT_EQ(ts::ReadBytes(file_ / "inside.xml"), c.content);
  }
  EXPECT_EQ(fake_host::GetCalls(), 1);
  EXPECT_EQ(fake_host::FreeCalls(), 0);
  EXPECT_TRUE(fake_host::SetCalls().empty());
  EXPECT_TRUE(fake_host::LogIdentities().empty());
}

INSTANTIATE_TEST_SUITE_P(Targets, UnreadStore,
                         ::testing::Values(UnreadStoreCase{"Missing", Target::kMissing, ""},
                                           UnreadStoreCase{"HostFile", Target::kFile, kHostFile},
                                           UnreadStoreCase{"Unloadable", Target::kFile,
                                                           "<quorvane_configuration><a></b>"},
                                           UnreadStoreCase{"Blank", Target::kFile, " \r\n\t"},
                                           UnreadStoreCase{"Folder", Target::kFolder, kHostFile}),
                         [](const auto& info) { return std::string(info.param.name); });

// The import with what the host refuses. Each refusal only takes away what
// it gives: without a store to read, the section applies to the empty
// record; without a log, the lines go to session 0; without the component,
// "enabled" is left alone.
struct RefusalCase {
  const char* name;
  bool get_fails;
  bool log_fails;
  bool component_missing;
  std::string file;
  int result;
  std::vector<Settings> stored;  // every cfg_set, in order
  int lines;                     // log lines written
  bool warned;                   // last-error value 87 afterwards
};

class HostRefuses : public FaultTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(HostRefuses, TheImportGoesOnWithWhatItHas) {
  const RefusalCase& c = GetParam();
  fake_host::SetGetSucceeds(!c.get_fails);
  fake_host::SetLogInitializeFails(c.log_fails);
  fake_host::SetComponentInstalled(!c.component_missing);
  Write(c.file);

  mavrelon::port::SetLastErrorValue(0);
  EXPECT_EQ(ImportFromXml(Path().c_str()), c.result);
  EXPECT_EQ(mavrelon::port::LastErrorValue() == 87, c.warned);
  EXPECT_EQ(fake_host::SetCalls(), c.stored);
  const auto lines = fake_host::LogLines();
  EXPECT_EQ(static_cast<int>(lines.size()), c.lines);
  for (const auto& line : lines)
    EXPECT_EQ(line.handle == 0, c.log_fails) << "a line on the wrong session";
  EXPECT_EQ(fake_host::LogIdentities(), std::vector<std::wstring>{L"QV_CONFIGD"});
  EXPECT_EQ(Read(), c.file);
}

const Settings kCleared{0, std::nullopt, 0, 0};
const std::string kPartial = [] {
  std::string file = kHostFile;
  file.replace(file.find("<partial_configuration>0"), 24, "<partial_configuration>1");
  return file;
}();
const std::string kWithoutSection =
    "<quorvane_configuration><web_filter>1</web_filter></quorvane_configuration>";

INSTANTIATE_TEST_SUITE_P(
    Refusals, HostRefuses,
    ::testing::Values(
        // The reset of a full configuration reads the store again, and that
        // fails too: the section applies to the empty record.
        RefusalCase{"UnreadStoreFull",
                    true,
                    false,
                    false,
                    kHostFile,
                    0,
                    {kCleared, {0, std::wstring(L"D:\\wan\\cache.db"), 1, 512}},
                    1,
                    true},
        RefusalCase{"UnreadStorePartial",
                    true,
                    false,
                    false,
                    kPartial,
                    0,
                    {{0, std::wstring(L"D:\\wan\\cache.db"), 1, 512}},
                    1,
                    true},
        RefusalCase{"NoLogSession",
                    false,
                    true,
                    false,
                    kHostFile,
                    0,
                    {kCleared, {0, std::wstring(L"D:\\wan\\cache.db"), 1, 512}},
                    1,
                    true},
        RefusalCase{"NoLogSessionNoSection", false, true, false, kWithoutSection, 0, {}, 1, false},
        RefusalCase{"NoLogSessionUnloadable",
                    false,
                    true,
                    false,
                    "<quorvane_configuration>",
                    2,
                    {},
                    0,
                    false},
        // Without the component, "yes" is neither applied nor warned about.
        RefusalCase{"EverythingAtOnce",
                    true,
                    true,
                    true,
                    kHostFile,
                    0,
                    {kCleared, {0, std::wstring(L"D:\\wan\\cache.db"), 1, 512}},
                    0,
                    false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace faults
