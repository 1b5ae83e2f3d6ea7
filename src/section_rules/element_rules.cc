#include "section_rules/element_rules.h"

#include <climits>
#include <cwchar>

#include "text/find.h"

namespace mavrelon::rules {
namespace {

bool IsOn(const wchar_t* value) { return std::wcscmp(value, tags::kFlagOn) == 0; }

bool IsBoolean(const wchar_t* value) {
  return EqualsNoCase(value, tags::kFlagOn) || EqualsNoCase(value, tags::kFlagOff);
}

}  // namespace

// Only the section's own elements need their name as a wide string.
bool IsSectionName(const char* name) {
  return EqualsNoCase(Utf8ToWide(name).get(), tags::kSection);
}

namespace detail {

void PartialConfiguration(Effect& effect, const char* text) {
  effect.action = Action::kSetPartialConfiguration;
  effect.on = IsOn(Utf8ToWide(text).get());
}

// The effect owns the converted text, so value stays valid only while effect.value is left alone.
void Child(Effect& effect, const ChildRule& rule, const char* text) {
  effect.rule = &rule;
  effect.action = rule.action;
  effect.value = Utf8ToWide(text);
  const wchar_t* value = effect.value.get();
  effect.on = IsOn(value);
  switch (rule.action) {
    case Action::kSetEnabled:
      effect.number = effect.on ? 1 : 0;
      if (!IsBoolean(value)) effect.warning = Warning::kNotBoolean;
      break;
    case Action::kSetProtocol:
      // The number is the protocol's bit even for an off value; effect.on alone decides between
      // setting and clearing.
      effect.number = rule.bit;
      if (!IsBoolean(value)) effect.warning = Warning::kNotBoolean;
      break;
    // No warning here: "abc" silently becomes 0 and "12MB" becomes 12.
    case Action::kSetMaxDiskCacheSizeMb: effect.number = ReadDecimal(value); break;
    case Action::kSetDatabasePath:
      if (*value == L'\0') effect.warning = Warning::kEmpty;
      break;
    case Action::kNone:
    case Action::kSetPartialConfiguration:
    case Action::kStoreSection: break;
  }
}

}  // namespace detail

const wchar_t* WarningFormat(Warning warning) {
  switch (warning) {
    case Warning::kEmpty: return L"ImportConfig: tag <%s> value is empty.";
    case Warning::kNotBoolean:
      return L"ImportConfig: tag <%s> value should be 1(YES) or 0(NO) (%s). Was imported as 0.";
    case Warning::kNone: break;
  }
  return nullptr;
}

std::uint32_t ReadDecimal(const wchar_t* value) {
  // Parsed wider than int so that the clamps can see an overflow: "3000000000" ends as 2147483647.
  long long number = std::wcstoll(value, nullptr, 10);
  if (number > INT_MAX) number = INT_MAX;
  if (number < INT_MIN) number = INT_MIN;
  return static_cast<std::uint32_t>(static_cast<std::int32_t>(number));
}

}  // namespace mavrelon::rules
