// The value rules of each tag, the reset of a full configuration and where a
// section counts as the module's.
#include <string>

#include "import/import_rules.h"
#include "import_fixture.h"

namespace mavrelon {
namespace {

using fake_host::Settings;

// What a reset stores: enabled off, no database path, no protocols and a cache size of 0. Its
// protocols stay 0 here, whereas the section's own store turns 0 into 15, so the two kinds of
// store can be told apart.
const Settings kZero{0, std::nullopt, 0, 0};
const std::wstring kSection = L"\\quorvane_configuration\\wan_optimization";

// Rebuilds the whole log line, value included, so that the tests compare the full text and not
// just that something was logged.
std::wstring FlagWarning(const std::wstring& tag, const std::wstring& value) {
  return L"ImportConfig: tag <" + kSection + L"\\" + tag + L"> value should be 1(YES) or 0(NO) (" +
         value + L"). Was imported as 0.";
}

// Just "1" switches the component on; "0" switches it off quietly, and other text is stored as 0
// with a warning. " 1 " passes without one because the parser trims the text before the rule sees
// it.
TEST_F(ImportTest, EnabledValues) {
  struct Case {
    std::string value;
    std::uint32_t enabled;
    bool warns;
  } cases[] = {{"1", 1, false}, {"0", 0, false}, {"yes", 0, true}, {"true", 0, true},
               {"2", 0, true},  {"", 0, true},   {" 1 ", 1, false}};
  for (const Case& c : cases) {
    fake_host::Reset();
    // A tag that was skipped would leave 7 behind, so both a stored 0 and a stored 1 prove that
    // the rule wrote the field.
    fake_host::SetStored({7, std::nullopt, 15, 1});  // neither 0 nor 1
    Import(WithSection("<enabled>" + c.value + "</enabled>"));
    EXPECT_EQ(LastStored().enabled, c.enabled) << c.value;
    // Widening char by char is enough here because the values are plain ASCII.
    const std::wstring shown(c.value.begin(), c.value.end());
    EXPECT_EQ(LogTexts().size(), c.warns ? 1u : 0u) << c.value;
    if (c.warns) {
      EXPECT_EQ(LogTexts()[0], FlagWarning(L"enabled", shown));
    }
  }
}

// When the component is not installed the tag's text is not even judged: "bogus" would otherwise
// give 0, a warning and last error 87. The stored 1 survives, and the tag still counts as found.
TEST_F(ImportTest, EnabledIsLeftAloneWithoutTheComponent) {
  fake_host::SetComponentInstalled(false);
  fake_host::SetStored({1, std::nullopt, 15, 1});
  const ImportOutcome outcome = Import(WithSection("<enabled>bogus</enabled>"));
  EXPECT_EQ(LastStored().enabled, 1u);
  EXPECT_TRUE(LogTexts().empty());  // no warning, and found: no not-found line
  EXPECT_EQ(outcome.last_error, 0u);
  // One enabled element leads to exactly one query, for component 8.
  EXPECT_EQ(fake_host::ComponentQueries(), std::vector<int>{8});
}

// The bits are http 1, cifs 2, mapi 4 and ftp 8. Text other than "1" clears the bit, with a
// warning unless it is "0": support_mapi "no" on 0b0101 drops the 4 and leaves 0b0001. The
// neighbouring bits must come through unchanged.
TEST_F(ImportTest, ProtocolFlagsSetAndClearTheirOwnBit) {
  struct Case {
    std::string tag;
    std::string value;
    std::uint32_t start, expected;
    bool warns;
  } cases[] = {
      {"support_http", "1", 0b1110, 0b1111, false}, {"support_http", "0", 0b1111, 0b1110, false},
      {"support_cifs", "1", 0b0001, 0b0011, false}, {"support_cifs", "0", 0b0010, 0b1111, false},
      {"support_mapi", "1", 0b0000, 0b0100, false}, {"support_mapi", "no", 0b0101, 0b0001, true},
      {"support_ftp", "2", 0b1001, 0b0001, true},   {"support_ftp", "1", 0b0001, 0b1001, false},
  };
  // support_cifs 0 of 2 clears the only bit: the store then gets all four.
  for (const Case& c : cases) {
    fake_host::Reset();
    fake_host::SetStored({1, std::nullopt, c.start, 1});
    Import(WithSection("<" + c.tag + ">" + c.value + "</" + c.tag + ">"));
    EXPECT_EQ(LastStored().protocols, c.expected) << c.tag << "=" << c.value;
    EXPECT_EQ(LogTexts().size(), c.warns ? 1u : 0u) << c.tag << "=" << c.value;
  }
}

// From the default store the four tags take the mask from 15 through 14, 12 and 8 to 0, and a mask
// of 0 is stored as 15. A file therefore cannot switch off all protocols this way.
TEST_F(ImportTest, AllProtocolsOffIsStoredAsAllOn) {
  Import(
      WithSection("<support_http>0</support_http><support_cifs>0</support_cifs>"
                  "<support_mapi>0</support_mapi><support_ftp>0</support_ftp>"));
  EXPECT_EQ(LastStored().protocols, 15u);
}

// The text is read as a signed 32-bit number and then kept as unsigned. Reading stops at the first
// character that is no digit ("12MB" gives 12), and text without digits gives 0. Values out of
// range are clamped before the conversion: 4294967295 becomes 2147483647, while -1 wraps to
// 4294967295. None of this logs a warning.
TEST_F(ImportTest, CacheSizeIsReadAsASignedDecimalWithoutChecks) {
  const std::pair<std::string, std::uint32_t> cases[] = {
      {"2048", 2048},
      {"abc", 0},
      {"12MB", 12},
      {"-1", 4294967295u},
      {"  42", 42},
      {"+7", 7},
      {"", 0},
      {"99999999999", 2147483647u},
      {"-99999999999", 2147483648u},
      {"4294967295", 2147483647u},
  };
  for (const auto& [value, expected] : cases) {
    fake_host::Reset();
    Import(WithSection("<max_disk_cache_size_mb>" + value + "</max_disk_cache_size_mb>"));
    EXPECT_EQ(LastStored().max_disk_cache_size_mb, expected) << value;
    EXPECT_TRUE(LogTexts().empty()) << value;
  }
}

TEST_F(ImportTest, DatabasePathIsStoredAndAnEmptyOneWarns) {
  // The accented letter is there to show that text from the file reaches the store as the same
  // wide character.
  Import(WithSection("<database_path>E:\\cache\\wan\u00e9.db</database_path>"));
  EXPECT_EQ(LastStored().database_path, std::wstring(L"E:\\cache\\wan\u00e9.db"));
  EXPECT_TRUE(LogTexts().empty());

  // An element with no text and a self-closing one are treated alike. The path is overwritten with
  // an empty string, which differs from the unset path of a reset, and the warning also sets last
  // error 87.
  for (const std::string element : {"<database_path></database_path>", "<database_path/>"}) {
    fake_host::Reset();
    const ImportOutcome outcome = Import(WithSection(element));
    EXPECT_EQ(LastStored().database_path, std::wstring(L""));
    EXPECT_EQ(LogTexts(), std::vector<std::wstring>{L"ImportConfig: tag <" + kSection +
                                                    L"\\database_path> value is empty."});
    EXPECT_EQ(outcome.last_error, 87u);
  }
}

// A tag matches when its name begins with a known one, whatever the case. So enabled_by_policy is
// read as enabled and its 1 replaces the earlier 0, while comment matches nothing and is passed
// over without a log line. Support_FTP takes 8 from the default 15, leaving 7.
TEST_F(ImportTest, NamesMatchInAnyCaseAndByTheirBeginning) {
  Import(
      "<QUORVANE_Configuration><Wan_Optimization><ENABLED>0</ENABLED>"
      "<enabled_by_policy>1</enabled_by_policy><comment>x</comment>"
      "<Support_FTP>0</Support_FTP></Wan_Optimization></QUORVANE_Configuration>");
  EXPECT_EQ(fake_host::SetCalls().size(), 1u);
  EXPECT_EQ(LastStored().enabled, 1u);  // enabled_by_policy came last
  EXPECT_EQ(LastStored().protocols, 7u);
  EXPECT_TRUE(LogTexts().empty());
}

// The section element alone causes a store, even with no children. Enabled 0, the path and the
// size 9 go back as they were read; the protocols change from 0 to 15. The empty section also
// counts as found, so no not-found line is logged.
TEST_F(ImportTest, EmptySectionStoresWhatWasReadWithProtocolsDefaulted) {
  fake_host::SetStored({0, std::wstring(L"p"), 0, 9});
  const ImportOutcome outcome = Import(WithSection(""));
  EXPECT_EQ(fake_host::SetCalls(), (std::vector<Settings>{{0, std::wstring(L"p"), 15, 9}}));
  EXPECT_TRUE(LogTexts().empty());
  EXPECT_EQ(outcome.result, 0);
}

// The first section takes the protocols from 15 to 14. The second adds the http bit again, giving
// 15, and says nothing about enabled, so the 0 set by the first must still be there.
TEST_F(ImportTest, TwoSectionsAreStoredInTurnTheSecondOnTopOfTheFirst) {
  Import(
      "<quorvane_configuration>"
      "<wan_optimization><enabled>0</enabled><support_http>0</support_http></wan_optimization>"
      "<wan_optimization><support_http>1</support_http></wan_optimization>"
      "</quorvane_configuration>");
  const auto calls = fake_host::SetCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].protocols, 14u);
  EXPECT_EQ(calls[1].protocols, 15u);
  EXPECT_EQ(calls[1].enabled, 0u);
}

// The section must sit directly under quorvane_configuration, itself at the top. Anywhere else its
// children are ignored and the import ends with the not-found line.
TEST_F(ImportTest, SectionsElsewhereAreNotTheModules) {
  // At the top level, or inside another module: not applied, not stored.
  for (const std::string file :
       {"<wan_optimization><enabled>0</enabled></wan_optimization>",
        "<quorvane_configuration><other><wan_optimization><enabled>0</enabled>"
        "</wan_optimization></other></quorvane_configuration>"}) {
    fake_host::Reset();
    Import(file);
    EXPECT_TRUE(fake_host::SetCalls().empty()) << file;
    EXPECT_EQ(LogTexts(), std::vector<std::wstring>{kNotFound}) << file;
  }
}

// Children are matched by how their path begins, so those of wan_optimization_old change the
// settings held in memory. Storing needs the exact section name, so the first file stores nothing.
TEST_F(ImportTest, SiblingWhoseNameOnlyBeginsWithTheSectionAppliesButDoesNotStore) {
  Import(
      "<quorvane_configuration><wan_optimization_old><enabled>0</enabled>"
      "</wan_optimization_old></quorvane_configuration>");
  EXPECT_TRUE(fake_host::SetCalls().empty());
  EXPECT_TRUE(LogTexts().empty());  // its elements count as found

  fake_host::Reset();
  Import(
      "<quorvane_configuration><wan_optimization_old><enabled>0</enabled>"
      "</wan_optimization_old><wan_optimization/></quorvane_configuration>");
  // The default store has enabled 1, so this 0 came from the sibling: the real section, though
  // empty, stored what the sibling had left in memory.
  EXPECT_EQ(LastStored().enabled, 0u);
}

// -- Partial and full configurations.

TEST_F(ImportTest, PartialConfigurationKeepsWhatTheSectionLeavesOut) {
  // Adding the ftp bit to 5 gives 13; the other three fields must come back as they were stored.
  fake_host::SetStored({1, std::wstring(L"kept"), 5, 300});
  Import(WithSection("<support_ftp>1</support_ftp>",
                     "<partial_configuration>1</partial_configuration>"));
  EXPECT_EQ(fake_host::SetCalls(), (std::vector<Settings>{{1, std::wstring(L"kept"), 13, 300}}));
}

TEST_F(ImportTest, FullConfigurationResetsOnceBeforeTheSection) {
  // Of the values a file can give, "1" means partial; these others, the empty one included, make
  // the configuration full.
  for (const std::string value : {"0", "", "yes", "2"}) {
    fake_host::Reset();
    fake_host::SetStored({1, std::wstring(L"old"), 5, 300});
    Import(WithSection(
        "<support_ftp>1</support_ftp><max_disk_cache_size_mb>4</max_disk_cache_size_mb>",
        "<partial_configuration>" + value + "</partial_configuration>"));
    // The store gives back what the reset stored: the children apply on top.
    EXPECT_EQ(fake_host::SetCalls(), (std::vector<Settings>{kZero, {0, std::nullopt, 8, 4}}))
        << value;
  }
}

// The flag is kept in the import state and outlives the call that read it. The stores add up as
// one for the first import, two for the second (reset, then section) and one for the third.
// Clearing the state in SetUp keeps such a leftover out of the next test.
TEST_F(ImportTest, PartialConfigurationAfterTheSectionGovernsTheNextImport) {
  const std::string full_after =
      "<quorvane_configuration><wan_optimization><enabled>1</enabled>"
      "</wan_optimization><partial_configuration>0</partial_configuration>"
      "</quorvane_configuration>";
  Import(full_after);
  EXPECT_EQ(fake_host::SetCalls().size(), 1u);  // no reset in this file
  Import(WithSection("<enabled>1</enabled>"));  // no element: the flag left behind applies
  const auto calls = fake_host::SetCalls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[1], kZero);
  Import(WithSection("<enabled>1</enabled>"));  // the reset set the flag back to partial
  EXPECT_EQ(fake_host::SetCalls().size(), 4u);
}

// The reset goes by the element's name and comes before the check of where it sits. The misplaced
// section therefore causes the store of zeros but no store of its own.
TEST_F(ImportTest, SectionElsewhereCanStartTheResetOfAFullConfiguration) {
  Import(
      "<quorvane_configuration><partial_configuration>0</partial_configuration>"
      "<other><wan_optimization/></other></quorvane_configuration>");
  EXPECT_EQ(fake_host::SetCalls(), std::vector<Settings>{kZero});
}

// A temporary import stores neither the reset nor the section. The flag staying false shows that
// the reset did not run, since a reset sets it back to true.
TEST_F(ImportTest, TemporaryImportStillReadsPartialConfiguration) {
  TempImport(
      "<quorvane_configuration><partial_configuration>0</partial_configuration>"
      "<wan_optimization><enabled>0</enabled></wan_optimization></quorvane_configuration>");
  EXPECT_TRUE(fake_host::SetCalls().empty());
  EXPECT_FALSE(State().partial_configuration);
}

// -- The rules alone, on an element path built here: no file, no walk.

struct RuleCase {
  std::vector<const char*> path;  // the element's own name last
  const char* text;               // null: no text
  // 1 when the element lies under the module's section, 0 when it does not.
  int result;
  Settings stored;  // what the section element stores afterwards
  std::vector<std::wstring> log;
};

TEST_F(ImportTest, RulesOnAPathBuiltWithoutAFile) {
  const std::wstring stored = L"C:\\cache\\wan.db";  // the fake's default
  const std::wstring ftp = kSection + L"\\support_ftp";
  // The element named "x" shows that the rule goes by the beginning of the path and not by the
  // last name: lying below max_disk_cache_size_mb, its text is taken as the cache size. The last
  // case has the wrong root, so it returns 0 and leaves the default settings as they are.
  const RuleCase cases[] = {
      {{"quorvane_configuration", "wan_optimization", "support_ftp"},
       "2",
       1,
       {1, stored, 7, 1024},
       {L"ImportConfig: tag <" + ftp +
        L"> value should be 1(YES) or 0(NO) (2). Was imported as 0."}},
      {{"QUORVANE_CONFIGURATION", "Wan_Optimization", "enabled_by_policy"},
       "0",
       1,
       {0, stored, 15, 1024},
       {}},
      {{"quorvane_configuration", "wan_optimization", "max_disk_cache_size_mb", "x"},
       "-1",
       1,
       {1, stored, 15, 4294967295u},
       {}},
      {{"quorvane_configuration", "wan_optimization", "database_path"},
       nullptr,
       1,
       {1, std::wstring(L""), 15, 1024},
       {L"ImportConfig: tag <" + kSection + L"\\database_path> value is empty."}},
      {{"other", "wan_optimization", "support_ftp"}, "0", 0, {1, stored, 15, 1024}, {}},
  };
  for (const RuleCase& c : cases) {
    fake_host::Reset();
    ResetImportState();
    ImportCall call(false);
    // Fills the record from the store, so fields that a rule does not touch still hold the fake's
    // defaults when the section is stored.
    call.imported_settings.Fetch();
    for (const char* name : c.path) ASSERT_TRUE(call.element_path.Append(name));
    const std::wstring before = call.element_path.text();

    EXPECT_EQ(ImportConfig(call, c.path.back(), c.text), c.result) << c.path.back();
    // The path belongs to the caller, who goes on appending to it and cutting it, so a rule must
    // hand it back unchanged.
    EXPECT_EQ(call.element_path.text(), before);
    EXPECT_EQ(LogTexts(), c.log) << c.path.back();
    EXPECT_EQ(call.value_warning_logged, c.log.empty() ? 0 : 1) << c.path.back();
    EXPECT_TRUE(fake_host::SetCalls().empty()) << "only the section element stores";

    // The same call then plays the section element. Its record still holds what the rule changed,
    // and storing it makes that change visible.
    call.element_path.CutTo(0);
    ASSERT_TRUE(call.element_path.Append("quorvane_configuration"));
    ASSERT_TRUE(call.element_path.Append("wan_optimization"));
    EXPECT_EQ(ImportConfig(call, "wan_optimization", nullptr), 1);
    EXPECT_EQ(fake_host::SetCalls(), std::vector<Settings>{c.stored}) << c.path.back();
  }
}

TEST_F(ImportTest, RulesOnABuiltPathResetAFullConfigurationOnce) {
  ImportState& state = State();
  // Puts the state where a partial_configuration of 0 would have left it.
  state.partial_configuration = false;
  ImportCall call(false);
  call.imported_settings.Fetch();
  ASSERT_TRUE(call.element_path.Append("somewhere"));
  ASSERT_TRUE(call.element_path.Append("wan_optimization"));
  EXPECT_EQ(ImportConfig(call, "wan_optimization", nullptr), 0);
  // The first call set the flag back to partial, so this one must not reset again. Both return 0
  // because the section lies under the wrong root.
  EXPECT_EQ(ImportConfig(call, "wan_optimization", nullptr), 0);
  EXPECT_EQ(fake_host::SetCalls(), std::vector<Settings>{kZero});
  EXPECT_TRUE(state.partial_configuration);
  EXPECT_EQ(call.imported_settings.record().protocols, 0u);  // read back from the store

  call.element_path.CutTo(0);
  ASSERT_TRUE(call.element_path.Append("quorvane_configuration"));
  ASSERT_TRUE(call.element_path.Append("partial_configuration"));
  EXPECT_EQ(ImportConfig(call, "partial_configuration", "1 "), 0);  // TinyXML would have trimmed it
  EXPECT_FALSE(state.partial_configuration);
}

}  // namespace
}  // namespace mavrelon
