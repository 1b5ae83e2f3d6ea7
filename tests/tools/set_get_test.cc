// set and get: what set takes survives an export and an import, get prints
// what set takes back, a set that changes nothing writes nothing, and a key
// the store does not hold reads as the host's default.
#include <ostream>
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

std::string WithoutLineEnd(const std::string& text) {
  return !text.empty() && text.back() == '\n' ? text.substr(0, text.size() - 1) : text;
}

struct RoundTrip {
  const char* assignment;
  bool accepted;
  const char* read_back;  // get after export and import; for a refused value, unused
  const char* note;       // what set says on the way, or ""
};

void PrintTo(const RoundTrip& row, std::ostream* out) { *out << row.assignment; }

class SetRoundTripTest : public ToolTest, public ::testing::WithParamInterface<RoundTrip> {};

// set, export into a host file, import it into a fresh store, get: the value
// comes back as set stored it, or set refuses it and stores nothing.
TEST_P(SetRoundTripTest, SetExportImportGetGivesTheValueBack) {
  const RoundTrip& row = GetParam();
  const std::string key =
      std::string(row.assignment).substr(0, std::string(row.assignment).find('='));
  ToolRun set = Run({"set", row.assignment});
  if (!row.accepted) {
    EXPECT_EQ(set.status, 1) << set.err;
    EXPECT_THAT(set.err, HasSubstr("bad value for " + key));
    EXPECT_FALSE(fs::exists(store()));
    return;
  }
  ASSERT_EQ(set.status, 0) << set.err;
  EXPECT_THAT(set.err, HasSubstr(row.note));
  ToolRun stored = Run({"get", key});
  ASSERT_EQ(stored.status, 0) << stored.err;

  fs::path file = ConfigFile("host.xml", "<quorvane_configuration/>\n");
  ASSERT_EQ(Run({"export", file.string()}).status, 0);
  fs::remove(store());
  ToolRun imported = Run({"import", file.string()});
  ASSERT_EQ(imported.status, 0) << imported.err;
  ToolRun got = Run({"get", key});
  ASSERT_EQ(got.status, 0) << got.err;
  EXPECT_EQ(WithoutLineEnd(got.out), row.read_back);
  if (std::string(row.note).empty()) {
    EXPECT_EQ(got.out, stored.out);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Values, SetRoundTripTest,
    ::testing::Values(
        RoundTrip{"enabled=0", true, "0", ""}, RoundTrip{"enabled=on", true, "1", ""},
        RoundTrip{"enabled=5", false, "", ""}, RoundTrip{"protocols=all", true, "15", ""},
        RoundTrip{"protocols=http,ftp", true, "9", ""}, RoundTrip{"protocols=4", true, "4", ""},
        RoundTrip{"protocols=16", false, "", ""},
        // A host file cannot say "no protocol": set says so when it stores one.
        RoundTrip{"protocols=none", true, "15", "an import stores as all four protocols (15)"},
        RoundTrip{"max_disk_cache_size_mb=0", true, "0", ""},
        RoundTrip{"max_disk_cache_size_mb=1", true, "1", ""},
        RoundTrip{"max_disk_cache_size_mb=2147483647", true, "2147483647", ""},
        RoundTrip{"max_disk_cache_size_mb=2147483648", false, "", ""},
        RoundTrip{"max_disk_cache_size_mb=3000000000", false, "", ""},
        RoundTrip{"max_disk_cache_size_mb=4294967295", false, "", ""}));

using SetTest = ToolTest;

// A set of the values the store holds writes nothing: the store, its backup
// for undo and its JSON all say so.
TEST_F(SetTest, OfTheStoredValuesSaysUnchangedAndKeepsTheBackup) {
  Set({"max_disk_cache_size_mb=200", "enabled=1"});
  const std::string stored = ReadBytes(store());
  const std::string backup = ReadBytes(fs::path(store().string() + ".undo"));
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"set", "max_disk_cache_size_mb=200"},
        std::vector<std::string>{"set", "enabled=on", "max_disk_cache_size_mb=200"}}) {
    ToolRun run = Run(arguments);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr("unchanged"));
    EXPECT_THAT(run.err, Not(HasSubstr("stored")));
    EXPECT_EQ(ReadBytes(store()), stored);
    EXPECT_EQ(ReadBytes(fs::path(store().string() + ".undo")), backup);
  }
  nlohmann::json out = Json(Run({"set", "--json", "max_disk_cache_size_mb=200"}));
  EXPECT_EQ(out["changed"], false);
  EXPECT_EQ(out["changes"], nlohmann::json::array());

  ToolRun changed = Run({"set", "max_disk_cache_size_mb=200", "enabled=0"});
  EXPECT_THAT(changed.err, HasSubstr("stored 1 setting in"));
  ToolRun undo = Run({"undo"});
  EXPECT_EQ(undo.status, 0) << undo.err;
  EXPECT_EQ(ReadBytes(store()), stored);
}

// --dry-run: the same checks and the same answer as a real set, and no write.
TEST_F(SetTest, DryRunChecksAndTellsButWritesNothing) {
  Set({"max_disk_cache_size_mb=200"});
  const std::string stored = ReadBytes(store());
  ToolRun dry = Run({"set", "--dry-run", "max_disk_cache_size_mb=300", "enabled=1"});
  EXPECT_EQ(dry.status, 0) << dry.err;
  EXPECT_EQ(dry.out,
            "max_disk_cache_size_mb: 200 \u2192 300\nenabled: 1 (host default) \u2192 1\n");
  EXPECT_THAT(dry.err, HasSubstr("would store 2 settings"));
  nlohmann::json out = Json(Run({"set", "--dry-run", "--json", "max_disk_cache_size_mb=300"}));
  EXPECT_EQ(out["command"], "set --dry-run");
  EXPECT_EQ(out["changed"], true);
  EXPECT_EQ(out["changes"][0]["new"], 300);
  EXPECT_EQ(out["settings"]["max_disk_cache_size_mb"], 300);  // as it would be
  EXPECT_EQ(out["defaults"],
            nlohmann::json({"components", "database_path", "enabled", "protocols"}));
  EXPECT_EQ(Run({"set", "--dry-run", "max_disk_cache_size_mb=-5"}).status, 1);
  EXPECT_EQ(Run({"set", "--dry-run", "--default", "max_disk_cache_size_mb"}).status, 1);
  EXPECT_EQ(ReadBytes(store()), stored);
  EXPECT_EQ(Json(Run({"set", "--dry-run", "--json", "max_disk_cache_size_mb=200"}))["changed"],
            false);
}

// set's dry run names the protocols as the import's dry run does, line for
// line, for the same change.
TEST_F(SetTest, DryRunNamesTheProtocolsAsTheImportsDryRunDoes) {
  struct Case {
    const char* stored;
    const char* flags;  // support_http, _cifs, _mapi, _ftp of the file
    const char* assignment;
    const char* line;
  };
  const Case cases[] = {
      {"protocols=mapi", "1001", "protocols=http,ftp",
       "protocols: mapi (4) \u2192 http, ftp (9)\n"},
      {"protocols=all", "0100", "protocols=cifs",
       "protocols: http, cifs, mapi, ftp (15) \u2192 cifs (2)\n"},
      {"protocols=9", "0010", "protocols=4", "protocols: http, ftp (9) \u2192 mapi (4)\n"},
  };
  const char* const tags[] = {"support_http", "support_cifs", "support_mapi", "support_ftp"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.assignment);
    Set({c.stored});
    ToolRun dry = Run({"set", "--dry-run", c.assignment});
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_EQ(dry.out, c.line);

    std::string section =
        "<quorvane_configuration><partial_configuration>1</"
        "partial_configuration><wan_optimization>";
    for (int i = 0; i < 4; ++i)
      section += std::string("<") + tags[i] + ">" + c.flags[i] + "</" + tags[i] + ">";
    section += "</wan_optimization></quorvane_configuration>\n";
    const fs::path file = ConfigFile("protocols.xml", section);
    ToolRun imported = Run({"import", "--dry-run", file.string()});
    EXPECT_THAT(imported.out, HasSubstr(c.line)) << imported.err;
  }
}

// Stores that set would not have written, by hand or by an import: for every
// key that the store holds, set KEY="$(get KEY)" leaves every byte as it is.
TEST_F(SetTest, OfWhatGetPrintsChangesNothingForEveryStoredValue) {
  const char* const stores[] = {
      R"({"wan_acceleration": {"enabled": 5, "protocols": 31,
          "max_disk_cache_size_mb": 3000000000, "database_path": ""},
          "installed_components": [8, 3]})",
      R"({"wan_acceleration": {"enabled": 0, "protocols": 0, "max_disk_cache_size_mb": 0,
          "database_path": "/srv/a b/wan=1.db"}, "installed_components": []})",
      "import",  // the bad-values example, imported
  };
  for (const char* text : stores) {
    SCOPED_TRACE(text);
    fs::remove(store());
    if (std::string(text) == "import") {
      ASSERT_EQ(Run({"import", Example("wan_optimization_bad_values.xml").string()}).status, 3);
      fs::remove(dir_ / "wan_optimization_bad_values.xml");
    } else {
      WriteBytes(store(), text);
    }
    const std::string before = ReadBytes(store());
    for (const char* key :
         {"enabled", "protocols", "max_disk_cache_size_mb", "database_path", "components"}) {
      SCOPED_TRACE(key);
      ToolRun got = Run({"get", key});
      if (got.status == 4) continue;  // not stored: nothing to take back
      ASSERT_EQ(got.status, 0) << got.err;
      ToolRun set = Run({"set", std::string(key) + "=" + WithoutLineEnd(got.out)});
      EXPECT_EQ(set.status, 0) << set.err;
      EXPECT_THAT(set.err, HasSubstr("unchanged"));
      EXPECT_EQ(ReadBytes(store()), before);
    }
  }
  // The imported example holds an empty path, which stays empty.
  EXPECT_EQ(nlohmann::json::parse(ReadBytes(store()))["wan_acceleration"]["database_path"], "");
  // A value that is not the stored one is checked as always.
  WriteBytes(store(), R"({"wan_acceleration": {"enabled": 5}})");
  EXPECT_EQ(Run({"set", "enabled=6"}).status, 1);
}

// Empty and the host's default are two values: database_path= stores "",
// --default drops the stored path; a key the host library keeps once stored
// is refused rather than pretended.
TEST_F(SetTest, EmptyAndDefaultAreDistinct) {
  Set({"database_path="});
  EXPECT_EQ(nlohmann::json::parse(ReadBytes(store()))["wan_acceleration"]["database_path"], "");
  ToolRun empty = Run({"get", "database_path"});
  EXPECT_EQ(empty.status, 0);
  EXPECT_EQ(empty.out, "\n");

  Set({"--default", "database_path"});
  EXPECT_TRUE(
      nlohmann::json::parse(ReadBytes(store()))["wan_acceleration"]["database_path"].is_null());
  ToolRun unchanged = Run({"set", "--default", "database_path"});
  EXPECT_EQ(unchanged.status, 0);
  EXPECT_THAT(unchanged.err, HasSubstr("unchanged"));

  Set({"enabled=0"});
  const std::string before = ReadBytes(store());
  ToolRun kept = Run({"set", "--default", "enabled"});
  EXPECT_EQ(kept.status, 1);
  EXPECT_THAT(kept.err, HasSubstr("the host library keeps enabled once it is stored"));
  EXPECT_EQ(ReadBytes(store()), before);
  ToolRun twice = Run({"set", "--default", "database_path", "database_path=/x"});
  EXPECT_EQ(twice.status, 1);
  EXPECT_THAT(twice.err, HasSubstr("database_path is given more than once"));
}

// The value is checked before the store is read, so a bad one is a usage
// error, and the unreadable store is left as it is either way.
TEST_F(SetTest, ABadValueIsAUsageErrorEvenWhenTheStoreCannotBeRead) {
  WriteBytes(store(), "{ not json");
  ToolRun bad = Run({"set", "enabled=maybe"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_THAT(bad.err, HasSubstr("bad value for enabled"));
  ToolRun good = Run({"set", "--dry-run", "enabled=1"});
  EXPECT_EQ(good.status, 2);
  EXPECT_THAT(good.err, HasSubstr("cannot read the settings store"));
  EXPECT_EQ(ReadBytes(store()), "{ not json");
}

// Arguments are bytes on POSIX, which need not be UTF-8; the store holds
// UTF-8, so other bytes would come back as another path: refused, naming the
// first byte that starts no well-formed character, and nothing stored.
struct NotUtf8 {
  std::vector<std::string> assignments;
  const char* message;
};

class SetNotUtf8Test : public ToolTest, public ::testing::WithParamInterface<NotUtf8> {};

TEST_P(SetNotUtf8Test, IsABadValueAndChangesNothing) {
  Set({"database_path=/srv/wan.db"});
  const std::string before = ReadBytes(store());
  const std::string backup = ReadBytes(fs::path(store().string() + ".undo"));
  std::vector<std::string> arguments = {"set"};
  arguments.insert(arguments.end(), GetParam().assignments.begin(), GetParam().assignments.end());
  const ToolRun run = Run(arguments);
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr(GetParam().message));
  EXPECT_THAT(run.err, HasSubstr("nothing was changed"));
  EXPECT_EQ(ReadBytes(store()), before);
  EXPECT_EQ(ReadBytes(fs::path(store().string() + ".undo")), backup);
  EXPECT_EQ(WithoutLineEnd(Run({"get", "database_path"}).out), "/srv/wan.db");
}

INSTANTIATE_TEST_SUITE_P(
    Values, SetNotUtf8Test,
    ::testing::Values(
        NotUtf8{{"database_path=/x\xff.db"},
                "bad value for database_path: byte 3 (0xff) starts no well-formed UTF-8"},
        NotUtf8{{"database_path=/srv/\xc3\xa9/\xe2\x82"}, "byte 9 (0xe2)"},  // cut short
        NotUtf8{{"database_path=/\xed\xa0\x80"}, "byte 2 (0xed)"},           // a surrogate's bytes
        NotUtf8{{"database_path=/\xc0\xaf"}, "byte 2 (0xc0)"},               // an overlong '/'
        NotUtf8{{"enabled=0", "database_path=\x80"}, "byte 1 (0x80)"}));

using GetDefaultTest = ToolTest;

// A key that the store does not hold: nothing on standard output, the
// default named on standard error, exit 4; --json says which is which.
TEST_F(GetDefaultTest, SaysWhenTheHostsDefaultApplies) {
  for (const char* key :
       {"enabled", "protocols", "max_disk_cache_size_mb", "database_path", "components"}) {
    SCOPED_TRACE(key);
    ToolRun got = Run({"get", key});
    EXPECT_EQ(got.status, 4);
    EXPECT_EQ(got.out, "");
    EXPECT_THAT(got.err, HasSubstr(std::string("quorvane-config: ") + key +
                                   " is not stored; the host's default applies: "));
    nlohmann::json out = Json(Run({"get", "--json", key}));
    EXPECT_EQ(out["default"], true);
    EXPECT_EQ(out["status"], 4);
    EXPECT_EQ(out["value"], Show()[key]);
  }
  EXPECT_FALSE(fs::exists(store()));

  Set({"max_disk_cache_size_mb=7"});
  nlohmann::json stored = Json(Run({"get", "--json", "max_disk_cache_size_mb"}));
  EXPECT_EQ(stored["default"], false);
  EXPECT_EQ(stored["value"], 7);
  EXPECT_EQ(stored["status"], 0);
  EXPECT_EQ(Run({"get", "enabled"}).status, 4);
}

}  // namespace
}  // namespace tools_test
