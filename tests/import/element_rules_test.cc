// The section's rules on their own: what each element does, on a path built
// here, and the plain path that explains them against the import's own.
#include "section_rules/element_rules.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

#include "import/element_path.h"
#include "section_rules/wide_path.h"

namespace mavrelon {
namespace {

using rules::Action;
using rules::Warning;

// Uses EXPECT_TRUE because gtest's ASSERT macros need a function that returns void. A refused name
// is therefore reported, and the path goes on to the next name without it.
rules::WidePath PathOf(const std::vector<const char*>& names) {
  rules::WidePath path;
  for (const char* name : names) EXPECT_TRUE(path.Append(name)) << name;
  return path;
}

// One row of the table below. The members from tag on have defaults, so a row can stop at its last
// interesting value; on and number are compared only for the actions that use them.
struct EffectCase {
  std::vector<const char*> path;  // the element's own name last
  const char* text;               // null: no text
  rules::ImportContext context;
  Action action;
  bool taken_in;
  const wchar_t* tag = nullptr;  // the child rule's, or null
  // For a protocol this is its mask bit, whether switched on or off: support_mapi with "0" expects
  // 4 and on false. For the cache size it is a signed value seen as unsigned: "-1" expects
  // 4294967295, and "-99999999999" is held at -2147483648, which reads as 2147483648.
  std::uint32_t number = 0;
  Warning warning = Warning::kNone;
  bool on = false;
  // Independent of action: an element below wan_optimization_old expects a reset in a full
  // configuration although its action is kNone.
  bool reset = false;
};

// The first flag stands for a partial configuration, the second for a temporary import. kTemporary
// sets both, so kFullTemporary is needed to show that a temporary import suppresses the reset even
// in a full configuration.
constexpr rules::ImportContext kPartial{true, false};
constexpr rules::ImportContext kFull{false, false};
constexpr rules::ImportContext kTemporary{true, true};
constexpr rules::ImportContext kFullTemporary{false, true};

using A = Action;
using W = Warning;
// These expand to bare comma-separated lists, so {SECTION, "enabled"} becomes a path of three
// names. Parentheses around them would turn the commas into operators and break the rows.
#define ROOT "quorvane_configuration"
#define SECTION ROOT, "wan_optimization"
#define CACHE SECTION, "max_disk_cache_size_mb"

// One row a line: the table reads as a table.
// clang-format off
const EffectCase kEffects[] = {
    // partial_configuration: recorded in every mode, "1" alone is on.
    {{ROOT, "partial_configuration"}, "1", kFull, A::kSetPartialConfiguration, false, {}, 0, {}, true},
    {{ROOT, "Partial_Configuration"}, "0", kPartial, A::kSetPartialConfiguration, false},
    {{ROOT, "partial_configuration"}, nullptr, kTemporary, A::kSetPartialConfiguration, false},
    {{ROOT, "partial_configuration"}, "1 ", kPartial, A::kSetPartialConfiguration, false},
    // The section itself, by its name in any case; not in a temporary import.
    {{SECTION}, nullptr, kPartial, A::kStoreSection, true},
    {{"QUORVANE_CONFIGURATION", "Wan_Optimization"}, nullptr, kPartial, A::kStoreSection, true},
    {{SECTION}, nullptr, kTemporary, A::kNone, false},
    // The reset: a section anywhere, in a full configuration, not temporary.
    {{SECTION}, nullptr, kFull, A::kStoreSection, true, {}, 0, {}, false, true},
    {{"other", "wan_optimization_old", "x"}, "1", kFull, A::kNone, false, {}, 0, {}, false, true},
    {{SECTION}, nullptr, kFullTemporary, A::kNone, false},
    {{ROOT, "other"}, nullptr, kFull, A::kNone, false},
    // The children: the first tag of the list that the path contains.
    {{SECTION, "enabled"}, "1", kPartial, A::kSetEnabled, true, L"enabled", 1, {}, true},
    {{SECTION, "enabled"}, "yes", kPartial, A::kSetEnabled, true, L"enabled", 0, W::kNotBoolean},
    {{SECTION, "enabled_by_policy"}, "0", kPartial, A::kSetEnabled, true, L"enabled"},
    {{SECTION, "support_http", "enabled"}, "1", kPartial, A::kSetEnabled, true, L"enabled", 1, {}, true},
    {{SECTION, "enabled", "support_http"}, "1", kPartial, A::kSetEnabled, true, L"enabled", 1, {}, true},
    {{SECTION, "support_cifs"}, "1", kPartial, A::kSetProtocol, true, L"support_cifs", 2, {}, true},
    {{SECTION, "support_mapi"}, "0", kPartial, A::kSetProtocol, true, L"support_mapi", 4},
    {{SECTION, "SUPPORT_FTP"}, "2", kPartial, A::kSetProtocol, true, L"support_ftp", 8, W::kNotBoolean},
    {{SECTION, "support_http"}, nullptr, kPartial, A::kSetProtocol, true, L"support_http", 1, W::kNotBoolean},
    {{CACHE}, "-1", kPartial, A::kSetMaxDiskCacheSizeMb, true, L"max_disk_cache_size_mb", 4294967295u},
    {{CACHE, "x"}, "12MB", kPartial, A::kSetMaxDiskCacheSizeMb, true, L"max_disk_cache_size_mb", 12},
    {{CACHE}, "abc", kPartial, A::kSetMaxDiskCacheSizeMb, true, L"max_disk_cache_size_mb", 0},
    {{CACHE}, "2147483647", kPartial, A::kSetMaxDiskCacheSizeMb, true, L"max_disk_cache_size_mb", 2147483647u},
    {{CACHE}, "99999999999", kPartial, A::kSetMaxDiskCacheSizeMb, true, L"max_disk_cache_size_mb", 2147483647u},
    {{CACHE}, "-99999999999", kPartial, A::kSetMaxDiskCacheSizeMb, true, L"max_disk_cache_size_mb", 2147483648u},
    {{SECTION, "database_path"}, nullptr, kPartial, A::kSetDatabasePath, true, L"database_path", 0, W::kEmpty},
    {{SECTION, "database_path"}, "D:\\wan.db", kPartial, A::kSetDatabasePath, true, L"database_path"},
    // Known nowhere: taken in, nothing else.
    {{SECTION, "comment"}, "x", kPartial, A::kNone, true},
    {{"other", "wan_optimization", "enabled"}, "1", kPartial, A::kNone, false},
};
// clang-format on

#undef CACHE
#undef SECTION
#undef ROOT

TEST(ElementRules, EachElementsEffect) {
  for (const EffectCase& c : kEffects) {
    const rules::WidePath path = PathOf(c.path);
    SCOPED_TRACE(std::string(c.path.back()) + "=" + (c.text != nullptr ? c.text : "(none)"));
    // The name handed over is the last one of the path, so the rules see the element and its full
    // path together.
    const rules::Effect effect = rules::ElementEffect(path, c.path.back(), c.text, c.context);
    EXPECT_EQ(effect.reset, c.reset);
    EXPECT_EQ(effect.action, c.action);
    EXPECT_EQ(effect.taken_in, c.taken_in);
    if (c.tag == nullptr) {
      EXPECT_EQ(effect.rule, nullptr);
    } else {
      // A missing rule ends the whole test here, leaving later rows unchecked, because the next
      // line dereferences it.
      ASSERT_NE(effect.rule, nullptr);
      EXPECT_STREQ(effect.rule->tag, c.tag);
    }
    // Rows for these two actions say nothing about on, so it is not compared. For the cache size
    // and the database path it is, and must be false.
    if (c.action != Action::kNone && c.action != Action::kStoreSection) {
      EXPECT_EQ(effect.on, c.on);
    }
    if (c.action == Action::kSetEnabled || c.action == Action::kSetProtocol ||
        c.action == Action::kSetMaxDiskCacheSizeMb) {
      EXPECT_EQ(effect.number, c.number);
    }
    EXPECT_EQ(effect.warning, c.warning);
    if (c.tag != nullptr) {
      // The value that is stored and shown: the text, or empty without one.
      ASSERT_NE(effect.value, nullptr);
      // Widening byte by byte below gives the right text only while the table's texts are plain
      // ASCII.
      const std::string text = c.text != nullptr ? c.text : "";
      EXPECT_EQ(std::wstring(effect.value.get()), std::wstring(text.begin(), text.end()));
    }
  }
}

// The same path in the same full configuration expects both a reset and kStoreSection when the
// name is given, so the null name alone must suppress them.
TEST(ElementRules, NoNameNoEffect) {
  const rules::WidePath path = PathOf({"quorvane_configuration", "wan_optimization"});
  const rules::Effect effect = rules::ElementEffect(path, nullptr, "1", kFull);
  EXPECT_FALSE(effect.reset);
  EXPECT_EQ(effect.action, Action::kNone);
  EXPECT_FALSE(effect.taken_in);
}

// The four protocol bits 1, 2, 4 and 8 add up to 15. Only an empty mask is replaced; the loop
// shows that each of the other fifteen passes through unchanged.
TEST(ElementRules, ProtocolMaskOfNoneIsStoredAsAllFour) {
  EXPECT_EQ(rules::StoredProtocols(0), 15u);
  for (std::uint32_t mask = 1; mask <= 15; ++mask) EXPECT_EQ(rules::StoredProtocols(mask), mask);
}

// The plain path and the import's own, appended and cut alike, must hold the
// same text and answer every test alike at every step, and so give every
// element the same effect.
TEST(ElementRules, ThePlainPathAgreesWithTheImports) {
  const std::string long_name(200, 'n');
  std::string wide_letters;  // two UTF-8 bytes, one wide character each
  for (int i = 0; i < 100; ++i) wide_letters += "\xC3\xA9";
  // The section path takes 40 characters of the 259 allowed. With 216 letters and a backslash it
  // reaches 257, "\b" fills it to exactly 259 and "\c" is refused. In the walk with wide letters
  // the path grows to 154 and then 255 wide characters, so "\support_cifs", 13 more, is refused.
  const std::vector<std::vector<std::string>> walks = {
      {"quorvane_configuration", "wan_optimization", "enabled"},
      {"Quorvane_Configuration", "WAN_OPTIMIZATION_old", "support_ftp", "x"},
      {"quorvane_configuration", "partial_configuration"},
      {"other", "wan_optimization", "max_disk_cache_size_mb"},
      {"quorvane_configuration", "wan_optimization", long_name, "enabled", "e", "f", "g"},
      {"quorvane_configuration", "wan_optimization", "support_http_" + wide_letters, wide_letters,
       "support_cifs"},
      {"quorvane_configuration", "wan_optimization", "\xFF\xFE", "database_path"},
      {"quorvane_configuration", "wan_optimization", std::string(216, 'a'), "b", "c"},
  };
  for (const std::vector<std::string>& names : walks) {
    rules::WidePath plain;
    ElementPath path;
    std::vector<std::size_t> lengths;
    for (const std::string& name : names) {
      SCOPED_TRACE(name.substr(0, 20) + " after " + std::to_string(path.length()));
      // A refusal is a valid outcome here, provided both paths refuse. The checks below then run
      // on the unchanged path with the refused name.
      const bool appended = path.Append(name.c_str());
      ASSERT_EQ(plain.Append(name.c_str()), appended);
      ASSERT_STREQ(plain.text(), path.text());
      ASSERT_EQ(plain.length(), path.length());
      EXPECT_EQ(plain.InAnySection(), path.InAnySection());
      EXPECT_EQ(plain.InPartialConfiguration(), path.InPartialConfiguration());
      EXPECT_EQ(plain.InModuleSection(), path.InModuleSection());
      for (const rules::ChildRule& rule : rules::kChildRules)
        EXPECT_EQ(plain.ContainsTag(rule.tag), path.ContainsTag(rule.tag)) << rule.tag;
      for (const rules::ImportContext context : {kFull, kPartial, kTemporary}) {
        // The text is the same for both calls, so a difference can only come from the path; the
        // fields compared are those that the path decides.
        const rules::Effect a = rules::ElementEffect(plain, name.c_str(), "1", context);
        const rules::Effect b = rules::ElementEffect(path, name.c_str(), "1", context);
        EXPECT_EQ(a.reset, b.reset);
        EXPECT_EQ(a.action, b.action);
        EXPECT_EQ(a.taken_in, b.taken_in);
        // Compares addresses: both must find the very same rule object, not just one with an equal
        // tag.
        EXPECT_EQ(a.rule, b.rule);
      }
      // Saved after the append, so the first cut below keeps the full path and the last leaves
      // only the first name. A refused name saves the same length twice.
      lengths.push_back(path.length());
    }
    // Back the way they came.
    while (!lengths.empty()) {
      // One saved length serves both paths because their lengths were asserted equal at each step.
      plain.CutTo(lengths.back());
      path.CutTo(lengths.back());
      EXPECT_STREQ(plain.text(), path.text());
      lengths.pop_back();
    }
  }
}

TEST(ElementRules, ThePathsLongestIsTheImportsBuffer) {
  const std::string section = "\\quorvane_configuration\\wan_optimization";
  for (std::size_t length : {258u, 259u, 260u}) {
    rules::WidePath path;
    ASSERT_TRUE(path.Append("quorvane_configuration"));
    ASSERT_TRUE(path.Append("wan_optimization"));
    // Leaves room for the backslash that Append adds: for 259 the name has 259 - 40 - 1 = 218
    // letters.
    const std::string name(length - section.size() - 1, 'e');
    EXPECT_EQ(path.Append(name.c_str()), length <= rules::kMaxPathLength) << length;
    // The literal 259 pins the limit itself, where the line above follows the constant. At 260 the
    // name is refused and the length stays at the section's 40.
    EXPECT_EQ(path.length(), length <= 259 ? length : section.size());
  }
}

}  // namespace
}  // namespace mavrelon
