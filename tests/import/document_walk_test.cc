// Which elements the walk hands on, in which order and with which path and
// text, seen through the warnings (which name the path) and the store.
#include <string>

#include "import_fixture.h"
#include "run_with_stack.h"

namespace mavrelon {
namespace {

std::wstring FlagWarning(const std::wstring& path, const std::wstring& value) {
  return L"ImportConfig: tag <" + path + L"> value should be 1(YES) or 0(NO) (" + value +
         L"). Was imported as 0.";
}

const std::wstring kSection = L"\\quorvane_configuration\\wan_optimization";

TEST_F(ImportTest, ChildrenComeBeforeTheirParentWithTheirPaths) {
  Import(WithSection("<enabled>x</enabled><support_http>y</support_http>"));
  EXPECT_EQ(LogTexts(),
            (std::vector<std::wstring>{FlagWarning(kSection + L"\\enabled", L"x"),
                                       FlagWarning(kSection + L"\\support_http", L"y")}));
  // The section is stored after both children were applied.
  EXPECT_EQ(fake_host::SetCalls().size(), 1u);
  EXPECT_EQ(LastStored().enabled, 0u);
  EXPECT_EQ(LastStored().protocols, 14u);
}

TEST_F(ImportTest, TopLevelElementsAreEachWalkedWithAPathOfTheirOwn) {
  Import(
      "<?xml version='1.0'?><!-- c --><other><x>1</x></other>"
      "<quorvane_configuration><wan_optimization><support_ftp>bad</support_ftp>"
      "</wan_optimization></quorvane_configuration><!-- end -->");
  EXPECT_EQ(LogTexts(),
            std::vector<std::wstring>{FlagWarning(kSection + L"\\support_ftp", L"bad")});
}

TEST_F(ImportTest, TopLevelTextDoesNotHideChildren) {
  Import(
      "<quorvane_configuration>text first<wan_optimization><enabled>0</enabled>"
      "</wan_optimization></quorvane_configuration>");
  EXPECT_EQ(LastStored().enabled, 0u);
}

TEST_F(ImportTest, BelowTheTopTextFirstHidesChildrenAndACommentFirstHidesText) {
  // The section begins with text: its children are never visited, but the
  // section itself is still stored.
  Import(WithSection("leading text<enabled>0</enabled>"));
  EXPECT_EQ(LastStored().enabled, 1u);
  EXPECT_EQ(fake_host::SetCalls().size(), 1u);

  // A comment first: no text, the children are walked.
  fake_host::Reset();
  Import(WithSection("<!-- note -->trailing<enabled>0</enabled>"));
  EXPECT_EQ(LastStored().enabled, 0u);
}

TEST_F(ImportTest, SectionNestedInsideAChildIsHandledByTheFirstTagItsPathHolds) {
  // max_disk_cache_size_mb comes before support_ftp in the rule order, so the
  // inner element sets the cache size; then support_ftp itself is handled
  // with the empty value.
  Import(
      WithSection("<support_ftp><max_disk_cache_size_mb>5</max_disk_cache_size_mb></support_ftp>"));
  EXPECT_EQ(LastStored().max_disk_cache_size_mb, 5u);
  EXPECT_EQ(LastStored().protocols, 7u);
  EXPECT_EQ(LogTexts(), std::vector<std::wstring>{FlagWarning(kSection + L"\\support_ftp", L"")});
}

// Names long enough that the path of the inner element has 259 characters
// exactly, and of its sibling 260.
TEST_F(ImportTest, PathsLongerThanTheBufferArePassedOverWithEverythingBelow) {
  const std::size_t room = 259 - kSection.size() - 1;  // for "\name"
  const std::string fits(room, 'e'), too_long(room + 1, 'e');
  const std::string fits_name = "enabled" + fits.substr(7);
  const std::string long_name = "enabled" + too_long.substr(7);
  Import(WithSection("<" + long_name + ">skipped<support_http>no</support_http></" + long_name +
                     "><" + fits_name + ">seen</" + fits_name + "><support_ftp>no</support_ftp>"));
  const std::wstring fits_path =
      kSection + L"\\" + std::wstring(fits_name.begin(), fits_name.end());
  ASSERT_EQ(fits_path.size(), 259u);
  EXPECT_EQ(LogTexts(),
            (std::vector<std::wstring>{FlagWarning(fits_path, L"seen"),
                                       FlagWarning(kSection + L"\\support_ftp", L"no")}));
  EXPECT_EQ(LastStored().protocols, 7u);  // http untouched, ftp cleared
}

std::string Nested(const std::string& inside, int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "<e>";
  text += inside;
  for (int i = 0; i < depth; ++i) text += "</e>";
  return text;
}

TEST_F(ImportTest, DeepNestingIsRefusedWithoutExhaustingTheStack) {
  EXPECT_EQ(Import(Nested("", 100000)).result, 2);
  EXPECT_TRUE(fake_host::SetCalls().empty());
}

TEST_F(ImportTest, NestingAtTheLimitImportsOnAOneMebibyteStack) {
  const std::string file =
      "<quorvane_configuration><wan_optimization><enabled>0</enabled></wan_optimization>" +
      Nested("", 255) + "</quorvane_configuration>";
  const std::wstring path = Write(file);
  int result = -1;
  testing_support::RunWithStack(1 << 20, [&] { result = ImportFromXml(path.c_str()); });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(LastStored().enabled, 0u);
}

}  // namespace
}  // namespace mavrelon
