/*
 * Applies one configuration element at a time to the settings record of the running import.
 * ImportConfig asks the section rules for the element's effect, and Apply carries it out. Field
 * values gather in the record; the host's store is written on a reset and on kStoreSection.
 */
#include "import/import_rules.h"

#include <cstdint>
#include <utility>

#include "config_file/section_tags.h"
#include "host/host.h"
#include "section_rules/element_rules.h"

namespace mavrelon {
namespace {

static_assert(ElementPath::kSize == rules::kMaxPathLength + 1,
              "the import's path holds exactly the rules' longest path");

void Warn(ImportCall& call, const rules::Effect& effect) {
  if (effect.warning == rules::Warning::kNone) return;
  const wchar_t* format = rules::WarningFormat(effect.warning);
  const wchar_t* path = call.element_path.text();
  if (effect.warning == rules::Warning::kEmpty)
    host::LogLine(call.log_session, format, path);
  else
    host::LogLine(call.log_session, format, path, effect.value.get());
  call.value_warning_logged = 1;
}

void Apply(ImportCall& call, rules::Effect& effect) {
  host::SettingsRecord& settings = call.imported_settings;
  if (effect.reset) {
    State().partial_configuration = true;
    host::StoreClearedSettings();
    // Reads the cleared store back, so that numbers which earlier elements put in the record are
    // replaced and do not reach a later Store.
    settings.Fetch();
  }
  switch (effect.action) {
    case rules::Action::kNone: return;
    case rules::Action::kSetPartialConfiguration: State().partial_configuration = effect.on; return;
    case rules::Action::kStoreSection:
      settings.set_protocols(rules::StoredProtocols(settings.record().protocols));
      settings.Store();
      return;
    case rules::Action::kSetEnabled:
      // Returning here skips the warning too, and the record keeps the enabled value it had.
      if (!host::IsComponentInstalled(tags::kWanAccelerationComponent)) return;
      settings.set_enabled(effect.number);
      break;
    case rules::Action::kSetProtocol: {
      const std::uint32_t protocols = settings.record().protocols;
      // With protocols 5, switching 2 on gives 7 and switching 4 off gives 1; the other bits stay.
      settings.set_protocols(effect.on ? protocols | effect.number : protocols & ~effect.number);
      break;
    }
    case rules::Action::kSetMaxDiskCacheSizeMb:
      settings.set_max_disk_cache_size_mb(effect.number);
      break;
    case rules::Action::kSetDatabasePath:
      // Its warning, for an empty value, shows the path alone.
      settings.SetDatabasePath(std::move(effect.value));
      break;
  }
  // Reached by the cases that break; those that return log nothing and leave value_warning_logged
  // as it was.
  Warn(call, effect);
}

}  // namespace

int ImportConfig(ImportCall& call, const char* name, const char* text) {
  rules::Effect effect = rules::ElementEffect(
      call.element_path, name, text, {State().partial_configuration, call.temp_import_mode});
  Apply(call, effect);
  return effect.taken_in ? 1 : 0;
}

}  // namespace mavrelon
