// The element path on its own: appends, cuts and the section tests, which
// must answer as PathContains over the text at every length.
#include "import/element_path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/find.h"

namespace mavrelon {
namespace {

// What each section test must agree with.
void ExpectTestsAsPathContains(const ElementPath& path) {
  const wchar_t* text = path.text();
  SCOPED_TRACE(std::string(text, text + path.length()));
  EXPECT_EQ(path.InAnySection(), PathContains(text, L"\\%s", L"wan_optimization") != nullptr);
  EXPECT_EQ(path.InPartialConfiguration(),
            PathContains(text, L"\\%s\\%s", L"quorvane_configuration", L"partial_configuration") !=
                nullptr);
  EXPECT_EQ(path.InModuleSection(), PathContains(text, L"\\%s\\%s", L"quorvane_configuration",
                                                 L"wan_optimization") != nullptr);
}

TEST(ElementPath, AppendsAndCutsBackToASavedLength) {
  ElementPath path;
  EXPECT_EQ(path.length(), 0u);
  ASSERT_TRUE(path.Append("quorvane_configuration"));
  const std::size_t root = path.length();
  ASSERT_TRUE(path.Append("wan_optimization"));
  ASSERT_TRUE(path.Append("caf\xC3\xA9"));
  EXPECT_STREQ(path.text(), L"\\quorvane_configuration\\wan_optimization\\caf\u00e9");
  EXPECT_EQ(path.length(), std::wcslen(path.text()));
  path.CutTo(root);
  EXPECT_STREQ(path.text(), L"\\quorvane_configuration");
  EXPECT_EQ(path.length(), root);
  ASSERT_TRUE(path.Append(""));
  EXPECT_STREQ(path.text(), L"\\quorvane_configuration\\");
}

TEST(ElementPath, RefusesANameWithoutRoomAndStaysAsItWas) {
  ElementPath path;
  ASSERT_TRUE(path.Append("quorvane_configuration"));
  ASSERT_TRUE(path.Append("wan_optimization"));
  const std::wstring before = path.text();
  // "\name" fills the path to exactly 259 characters; one more does not fit.
  const std::size_t room = ElementPath::kSize - 1 - before.size() - 1;
  EXPECT_FALSE(path.Append(std::string(room + 1, 'e').c_str()));
  EXPECT_EQ(path.text(), before);
  EXPECT_EQ(path.length(), before.size());
  EXPECT_TRUE(path.InModuleSection());

  ASSERT_TRUE(path.Append(std::string(room, 'e').c_str()));
  EXPECT_EQ(path.length(), ElementPath::kSize - 1);
  EXPECT_FALSE(path.Append(""));  // not even a backslash fits now
  EXPECT_EQ(path.length(), ElementPath::kSize - 1);
  for (std::size_t i = 0; i < ElementPath::kGuardSize; ++i) EXPECT_EQ(path.guard()[i], 0) << i;
}

TEST(ElementPath, SectionTestsAnswerAsPathContainsAtEveryLength) {
  const std::vector<std::vector<const char*>> paths = {
      {"quorvane_configuration", "wan_optimization", "enabled"},
      {"QUORVANE_Configuration", "Wan_Optimization"},
      {"quorvane_configuration", "partial_configuration"},
      {"quorvane_configuration", "wan_optimization_old", "support_ftp"},
      {"other", "wan_optimization", "quorvane_configuration", "wan_optimization"},
      {"quorvane_configuration\\wan_optimization"},  // a backslash inside a name
      {"quorvane_configurationwan_optimization"},
      {"x\\quorvane_configuration", "partial_configuration_extra"},
  };
  for (const auto& names : paths) {
    ElementPath path;
    ExpectTestsAsPathContains(path);
    std::vector<std::size_t> lengths;
    for (const char* name : names) {
      lengths.push_back(path.length());
      ASSERT_TRUE(path.Append(name));
      ExpectTestsAsPathContains(path);
    }
    // Back down, and a different name in the place of each: the states of
    // the shorter path must still be right.
    while (!lengths.empty()) {
      path.CutTo(lengths.back());
      lengths.pop_back();
      ExpectTestsAsPathContains(path);
      const std::size_t kept = path.length();
      ASSERT_TRUE(path.Append("wan_optimization"));
      ExpectTestsAsPathContains(path);
      path.CutTo(kept);
    }
  }
}

TEST(ElementPath, ContainsTagIsASubstringSearchIgnoringCase) {
  ElementPath path;
  ASSERT_TRUE(path.Append("quorvane_configuration"));
  ASSERT_TRUE(path.Append("wan_optimization"));
  ASSERT_TRUE(path.Append("Enabled_By_Policy"));
  EXPECT_TRUE(path.ContainsTag(L"enabled"));
  EXPECT_TRUE(path.ContainsTag(L"wan_optimization"));
  EXPECT_FALSE(path.ContainsTag(L"policy"));  // not where a name begins
  EXPECT_FALSE(path.ContainsTag(L"support_ftp"));
}

TEST(ElementPath, ClearForgetsEverything) {
  ElementPath path;
  ASSERT_TRUE(path.Append("quorvane_configuration"));
  ASSERT_TRUE(path.Append("wan_optimization"));
  path.Clear();
  EXPECT_EQ(path.length(), 0u);
  EXPECT_STREQ(path.text(), L"");
  EXPECT_FALSE(path.InAnySection());
  EXPECT_FALSE(path.InModuleSection());
  // Appends after the clear see nothing of what was there.
  ASSERT_TRUE(path.Append("other"));
  ExpectTestsAsPathContains(path);
  EXPECT_FALSE(path.InAnySection());
}

}  // namespace
}  // namespace mavrelon
