#include "import/import_rules.h"

#include <climits>
#include <cstdint>
#include <cwchar>
#include <utility>

#include "config_file/section_tags.h"
#include "host/host.h"
#include "import/element_path.h"
#include "import/import_state.h"
#include "text/convert.h"
#include "text/find.h"

namespace mavrelon {
namespace {

bool IsOn(const wchar_t* value) { return std::wcscmp(value, tags::kFlagOn) == 0; }

// Each logs one warning naming path as the tag, and marks the import as
// having warned, when value is empty / is neither "1" nor "0".
void WarnIfEmpty(const wchar_t* value, const wchar_t* path) {
  if (*value != L'\0') return;
  ImportState& state = State();
  host::LogLine(state.log_session, L"ImportConfig: tag <%s> value is empty.", path);
  state.value_warning_logged = 1;
}

void WarnIfNotBoolean(const wchar_t* value, const wchar_t* path) {
  if (EqualsNoCase(value, tags::kFlagOn) || EqualsNoCase(value, tags::kFlagOff)) return;
  ImportState& state = State();
  host::LogLine(state.log_session,
                L"ImportConfig: tag <%s> value should be 1(YES) or 0(NO) (%s). Was imported as 0.",
                path, value);
  state.value_warning_logged = 1;
}

// Stores an all-zero record, then reads the store back into the pending
// settings.
void ResetSettings() {
  host::StoreClearedSettings();
  State().imported_settings.Fetch();
}

// As the C library's wide-string-to-int: leading white space, a sign, digits
// up to the first other character; out of range gives the nearest limit. The
// bits go to the unsigned field unchanged, so "-1" is 4294967295.
std::uint32_t ReadDecimal(const wchar_t* value) {
  long long number = std::wcstoll(value, nullptr, 10);
  if (number > INT_MAX) number = INT_MAX;
  if (number < INT_MIN) number = INT_MIN;
  return static_cast<std::uint32_t>(static_cast<std::int32_t>(number));
}

void ApplyEnabled(host::SettingsRecord& settings, const wchar_t* value, const wchar_t* path) {
  if (!host::IsComponentInstalled(tags::kWanAccelerationComponent)) return;
  settings.set_enabled(IsOn(value) ? 1 : 0);
  WarnIfNotBoolean(value, path);
}

void ApplyProtocol(host::SettingsRecord& settings, std::uint32_t bit, const wchar_t* value,
                   const wchar_t* path) {
  const std::uint32_t protocols = settings.record().protocols;
  settings.set_protocols(IsOn(value) ? protocols | bit : protocols & ~bit);
  WarnIfNotBoolean(value, path);
}

void ApplyDatabasePath(host::SettingsRecord& settings, const wchar_t* value, const wchar_t* path) {
  const std::size_t size = std::wcslen(value) + 1;
  WideText copy(new wchar_t[size]);
  std::wmemcpy(copy.get(), value, size);
  settings.SetDatabasePath(std::move(copy));
  WarnIfEmpty(value, path);
}

// A child of the section: the first tag that the path contains decides, in
// this order. The path is searched, not the name, so an element below a
// known tag is taken as that tag.
void ApplySectionChild(const ElementPath& element_path, const wchar_t* value) {
  host::SettingsRecord& settings = State().imported_settings;
  const wchar_t* path = element_path.text();
  if (element_path.ContainsTag(tags::kEnabled)) return ApplyEnabled(settings, value, path);
  if (element_path.ContainsTag(tags::kMaxDiskCacheSizeMb)) {
    settings.set_max_disk_cache_size_mb(ReadDecimal(value));
    return;
  }
  if (element_path.ContainsTag(tags::kDatabasePath))
    return ApplyDatabasePath(settings, value, path);
  for (const tags::ProtocolFlag& flag : tags::kProtocolFlags) {
    if (element_path.ContainsTag(flag.tag)) return ApplyProtocol(settings, flag.bit, value, path);
  }
}

void StoreSection() {
  host::SettingsRecord& pending = State().imported_settings;
  // Deliberate: a protocol mask of 0 is stored as all four protocols, never
  // as none.
  if (pending.record().protocols == 0) pending.set_protocols(tags::kAllProtocols);
  pending.Store();
}

}  // namespace

int ImportConfig(const char* name, const char* text) {
  if (name == nullptr) return 0;
  ImportState& state = State();
  const ElementPath& path = state.element_path;

  if (!state.partial_configuration && !state.temp_import_mode && path.InAnySection()) {
    state.partial_configuration = true;
    ResetSettings();
  }
  // Deliberately before the temporary mode's test: a temporary import still
  // records partial_configuration for the imports after it.
  if (path.InPartialConfiguration()) {
    state.partial_configuration = IsOn(Utf8ToWide(text).get());
    return 0;
  }
  if (state.temp_import_mode || !path.InModuleSection()) return 0;

  // Only the section's own elements need their name and text as wide strings.
  if (EqualsNoCase(Utf8ToWide(name).get(), tags::kSection))
    StoreSection();
  else
    ApplySectionChild(path, Utf8ToWide(text).get());
  return 1;
}

}  // namespace mavrelon
