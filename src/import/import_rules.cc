#include "import/import_rules.h"

#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cwchar>
#include <new>
#include <string>

#include "config_file/section_tags.h"
#include "import/import_state.h"
#include "text/convert.h"
#include "text/find.h"
#include "text/format.h"

namespace mavrelon {
namespace {

WideText Widen(const char* text) {
  WideText wide = Utf8ToWide(text);
  if (wide == nullptr) throw std::bad_alloc();
  return wide;
}

// The path tests that every element goes through, kept up to date as the
// path grows: searching the whole path for each test of each element cost
// more than the parser. Each pattern is what PathContains would format from
// the same format and arguments.
struct RulePatterns {
  GrowingSearch section_anywhere{Pattern(L"\\%s", tags::kSection).c_str()};
  GrowingSearch partial_configuration{
      Pattern(L"\\%s\\%s", tags::kRoot, tags::kPartialConfiguration).c_str()};
  GrowingSearch module_section{Pattern(L"\\%s\\%s", tags::kRoot, tags::kSection).c_str()};

  static std::wstring Pattern(const wchar_t* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::wstring pattern = FormatWide(format, args);
    va_end(args);
    return pattern;
  }
};

const RulePatterns& Patterns() {
  static const RulePatterns patterns;
  return patterns;
}

// The search states of the path up to each length at which a name ends.
// Entry n is written when the path grows to length n and stays right while
// the path is at least that long: the walk only appends to the path and cuts
// it back to a length it had. Entry 0, the empty path, is never written.
struct PathStates {
  GrowingSearch::State section_anywhere;
  GrowingSearch::State partial_configuration;
  GrowingSearch::State module_section;
};
PathStates path_states[kElementPathSize];

bool IsOn(const wchar_t* value) { return std::wcscmp(value, tags::kFlagOn) == 0; }

// As the C library's wide-string-to-int: leading white space, a sign, digits
// up to the first other character; out of range gives the nearest limit. The
// bits go to the unsigned field unchanged, so "-1" is 4294967295.
std::uint32_t ReadDecimal(const wchar_t* value) {
  long long number = std::wcstoll(value, nullptr, 10);
  if (number > INT_MAX) number = INT_MAX;
  if (number < INT_MIN) number = INT_MIN;
  return static_cast<std::uint32_t>(static_cast<std::int32_t>(number));
}

void ApplyEnabled(wan_acceleration_settings& settings, const wchar_t* value, const wchar_t* path) {
  if (IsComponentInstalled(tags::kWanAccelerationComponent) == 0) return;
  settings.enabled = IsOn(value) ? 1 : 0;
  WarnIfNotBoolean(value, path);
}

void ApplyProtocol(wan_acceleration_settings& settings, std::uint32_t bit, const wchar_t* value,
                   const wchar_t* path) {
  if (IsOn(value))
    settings.protocols |= bit;
  else
    settings.protocols &= ~bit;
  WarnIfNotBoolean(value, path);
}

void ApplyDatabasePath(const wchar_t* value, const wchar_t* path) {
  const std::size_t size = std::wcslen(value) + 1;
  WideText copy(new wchar_t[size]);
  std::wmemcpy(copy.get(), value, size);
  State().imported_settings.SetDatabasePath(std::move(copy));
  WarnIfEmpty(value, path);
}

// A child of the section: the first tag that the path contains decides, in
// this order. The path is searched, not the name, so an element below a
// known tag is taken as that tag.
void ApplySectionChild(const wchar_t* value, const wchar_t* path) {
  wan_acceleration_settings& settings = State().imported_settings.record();
  if (PathContains(path, L"\\%s", tags::kEnabled)) return ApplyEnabled(settings, value, path);
  if (PathContains(path, L"\\%s", tags::kMaxDiskCacheSizeMb)) {
    settings.max_disk_cache_size_mb = ReadDecimal(value);
    return;
  }
  if (PathContains(path, L"\\%s", tags::kDatabasePath)) return ApplyDatabasePath(value, path);
  for (const tags::ProtocolFlag& flag : tags::kProtocolFlags) {
    if (PathContains(path, L"\\%s", flag.tag))
      return ApplyProtocol(settings, flag.bit, value, path);
  }
}

void StoreSection() {
  SettingsRecord& pending = State().imported_settings;
  if (pending.record().protocols == 0) pending.record().protocols = tags::kAllProtocols;
  pending.Store();
}

}  // namespace

void WarnIfEmpty(const wchar_t* value, const wchar_t* path) {
  if (*value != L'\0') return;
  ImportState& state = State();
  log_debug_fmt(state.log_session, L"ImportConfig: tag <%s> value is empty.", path);
  state.value_warning_logged = 1;
}

void WarnIfNotBoolean(const wchar_t* value, const wchar_t* path) {
  if (EqualsNoCase(value, tags::kFlagOn) || EqualsNoCase(value, tags::kFlagOff)) return;
  ImportState& state = State();
  log_debug_fmt(state.log_session,
                L"ImportConfig: tag <%s> value should be 1(YES) or 0(NO) (%s). Was imported as 0.",
                path, value);
  state.value_warning_logged = 1;
}

void ResetSettings() {
  const wan_acceleration_settings cleared{};
  cfg_set_wan_acceleration_settings(&cleared);
  State().imported_settings.Fetch();
}

void ElementPathGrew(std::size_t previous_length) {
  const RulePatterns& patterns = Patterns();
  const ImportState& state = State();
  const wchar_t* added = state.element_path + previous_length;
  const std::size_t count = state.element_path_length - previous_length;
  const PathStates& before = path_states[previous_length];
  PathStates& after = path_states[state.element_path_length];
  after.section_anywhere = patterns.section_anywhere.Advance(before.section_anywhere, added, count);
  after.partial_configuration =
      patterns.partial_configuration.Advance(before.partial_configuration, added, count);
  after.module_section = patterns.module_section.Advance(before.module_section, added, count);
}

int ImportConfig(const char* name, const char* text) {
  if (name == nullptr) return 0;
  ImportState& state = State();
  const wchar_t* path = state.element_path;
  const RulePatterns& patterns = Patterns();
  const PathStates& found = path_states[state.element_path_length];

  if (!state.partial_configuration && !state.temp_import_mode &&
      patterns.section_anywhere.Found(found.section_anywhere)) {
    state.partial_configuration = true;
    ResetSettings();
  }
  if (patterns.partial_configuration.Found(found.partial_configuration)) {
    state.partial_configuration = IsOn(Widen(text).get());
    return 0;
  }
  if (state.temp_import_mode || !patterns.module_section.Found(found.module_section)) return 0;

  // Only the section's own elements need their name and text as wide strings.
  if (EqualsNoCase(Widen(name).get(), tags::kSection))
    StoreSection();
  else
    ApplySectionChild(Widen(text).get(), path);
  return 1;
}

}  // namespace mavrelon
