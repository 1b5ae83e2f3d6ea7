// Results, log sessions, the temporary import and the last-error value.
#include "import_fixture.h"

namespace mavrelon {
namespace {

using fake_host::Settings;

TEST_F(ImportTest, FileThatCannotBeLoadedGivesTwoAndTouchesNothing) {
  const std::string cases[] = {
      "", "<a>", "<quorvane_configuration><x></quorvane_configuration>",
      // The parser stops without an error before the first element: at the
      // end of a DOCTYPE's internal subset, at a declaration it gives up on.
      "<!DOCTYPE quorvane_configuration [<!ELEMENT x ANY>]>\n" +
          WithSection("<enabled>0</enabled>"),
      "<?xml version=\"1.0\" encoding=UTF-8\"?>\n" + WithSection("<enabled>0</enabled>")};
  for (const std::string& bytes : cases) {
    fake_host::Reset();
    EXPECT_EQ(Import(bytes).result, 2) << bytes;
    EXPECT_EQ(fake_host::GetCalls(), 0);
    EXPECT_TRUE(fake_host::SetCalls().empty());
    EXPECT_TRUE(fake_host::LogLines().empty());
    EXPECT_EQ(fake_host::LogIdentities(), std::vector<std::wstring>{L"QV_CONFIGD"});
  }
  EXPECT_EQ(ImportPath(testing_support::WidePath(dir_ / "missing.xml")).result, 2);
  EXPECT_EQ(ImportFromXml(nullptr), 2);
  EXPECT_TRUE(fake_host::LogLines().empty());
}

TEST_F(ImportTest, PathWithoutAnExactNarrowFormIsAFileThatCannotBeOpened) {
  Write(WithSection("<enabled>0</enabled>"),
        "a\xEF\xBF\xBD"
        "b.xml");
  std::wstring lone = testing_support::WidePath(dir_.path()) + L"/a";
  lone += static_cast<wchar_t>(0xDC00);
  lone += L"b.xml";
  EXPECT_EQ(ImportPath(lone).result, 2);
  EXPECT_TRUE(fake_host::SetCalls().empty());
}

TEST_F(ImportTest, FileWithoutTheSectionLogsNotFoundOnTheSession) {
  EXPECT_EQ(Import("<quorvane_configuration><other/></quorvane_configuration>").result, 0);
  const auto lines = fake_host::LogLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text, kNotFound);
  EXPECT_EQ(lines[0].handle, 1);  // the session this import opened
  EXPECT_EQ(fake_host::GetCalls(), 1);
  EXPECT_TRUE(fake_host::SetCalls().empty());
}

TEST_F(ImportTest, TextAfterTheRootStillImports) {
  EXPECT_EQ(Import(WithSection("<enabled>0</enabled>") + "trailing text").result, 0);
  EXPECT_EQ(LastStored().enabled, 0u);
}

TEST_F(ImportTest, FileWithTheSectionStoresIt) {
  fake_host::SetStored({0, std::wstring(L"D:\\db"), 0, 7});
  EXPECT_EQ(Import(WithSection("<enabled>1</enabled><support_http>1</support_http>"
                               "<max_disk_cache_size_mb>2048</max_disk_cache_size_mb>"))
                .result,
            0);
  EXPECT_TRUE(LogTexts().empty());
  EXPECT_EQ(fake_host::SetCalls(), (std::vector<Settings>{{1, std::wstring(L"D:\\db"), 1, 2048}}));
  EXPECT_EQ(fake_host::ComponentQueries(), std::vector<int>{8});
}

TEST_F(ImportTest, LogSessionThatCannotBeOpenedDoesNotStopTheImport) {
  fake_host::SetLogInitializeFails(true);
  EXPECT_EQ(Import(WithSection("<support_ftp>yes</support_ftp>")).result, 0);
  const auto lines = fake_host::LogLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].handle, 0);
  EXPECT_EQ(LastStored().protocols, 15u - 8u);
}

TEST_F(ImportTest, TemporaryImportAppliesNothingAndOnlyWhileItRuns) {
  const std::string file = WithSection("<enabled>0</enabled><support_http>0</support_http>");
  EXPECT_EQ(TempImport(file).result, 0);
  EXPECT_TRUE(fake_host::SetCalls().empty());
  EXPECT_EQ(LogTexts(), std::vector<std::wstring>{kNotFound});

  // The next ordinary import is not temporary.
  EXPECT_EQ(Import(file).result, 0);
  ASSERT_EQ(fake_host::SetCalls().size(), 1u);
  EXPECT_EQ(LastStored().enabled, 0u);
  EXPECT_EQ(LogTexts().size(), 1u);
}

TEST_F(ImportTest, TemporaryImportOfMissingFileGivesTwo) {
  EXPECT_EQ(AdvancedOp(testing_support::WidePath(dir_ / "none.xml").c_str(), L"mxq_temp_import"),
            2);
}

TEST_F(ImportTest, UnknownOperationsDoNothing) {
  const std::wstring path = Write(WithSection("<enabled>0</enabled>"));
  for (const wchar_t* operation : {L"MXQ_TEMP_IMPORT", L"mxq_temp_import ", L"", L"mxq_temp",
                                   static_cast<const wchar_t*>(nullptr)}) {
    EXPECT_EQ(AdvancedOp(path.c_str(), operation), 0);
  }
  EXPECT_TRUE(fake_host::LogIdentities().empty());
  EXPECT_EQ(fake_host::GetCalls(), 0);
  // No operation made the next import temporary.
  EXPECT_EQ(Import(WithSection("<enabled>0</enabled>")).result, 0);
  EXPECT_EQ(fake_host::SetCalls().size(), 1u);
}

TEST_F(ImportTest, LastErrorIs87OnlyAfterAnImportThatWarned) {
  EXPECT_EQ(Import(WithSection("<enabled>on</enabled>")).last_error, 87u);
  // Nothing after the warning flag is reported may overwrite it: the log
  // session is closed before, not after.
  // Without a warning the import leaves the value to whatever the calls that
  // it made left there (a failed open, say), but never 87.
  EXPECT_NE(Import(WithSection("<enabled>1</enabled>")).last_error, 87u);
  EXPECT_NE(Import("<a/>").last_error, 87u);
  EXPECT_NE(ImportPath(L"").last_error, 87u);
  EXPECT_NE(TempImport(WithSection("<enabled>on</enabled>")).last_error, 87u);
}

TEST_F(ImportTest, StoredPathStringsAreReleasedAndNeverStoredAfterRelease) {
  // Reset, read-back and a database_path element: three strings come and go.
  const std::string file = WithSection("<database_path>E:\\new.db</database_path>",
                                       "  <partial_configuration>0</partial_configuration>\n");
  EXPECT_EQ(Import(file).result, 0);
  EXPECT_EQ(Import(file).result, 0);
  const auto calls = fake_host::SetCalls();
  ASSERT_EQ(calls.size(), 4u);  // reset and store, twice
  EXPECT_EQ(calls[1].database_path, std::wstring(L"E:\\new.db"));
  EXPECT_EQ(calls[3].database_path, std::wstring(L"E:\\new.db"));
  EXPECT_EQ(fake_host::FreeCalls(), fake_host::GetCalls());
}

TEST_F(ImportTest, NullStoredPathStaysNull) {
  fake_host::SetStored({1, std::nullopt, 15, 10});
  EXPECT_EQ(Import(WithSection("<enabled>1</enabled>")).result, 0);
  EXPECT_EQ(LastStored().database_path, std::nullopt);
}

}  // namespace
}  // namespace mavrelon
