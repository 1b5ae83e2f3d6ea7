// What one element of a loaded configuration file does to an import: whether
// it resets the stored settings, records partial_configuration, changes a
// field of the pending settings, stores them, and which warning it logs. Pure:
// the import applies the effect, `quorvane-config check` explains it.
#ifndef MAVRELON_SECTION_RULES_ELEMENT_RULES_H_
#define MAVRELON_SECTION_RULES_ELEMENT_RULES_H_

#include <cstddef>
#include <cstdint>

#include "config_file/section_tags.h"
#include "text/convert.h"

namespace mavrelon::rules {

// The longest element path, in wide characters: a backslash before each
// name. An element whose path would be longer is passed over with everything
// below it.
constexpr std::size_t kMaxPathLength = 259;

// What the import holds besides the element.
struct ImportContext {
  bool partial_configuration;
  bool temp_import_mode;
};

enum class Action : std::uint8_t {
  kNone,
  kSetPartialConfiguration,  // PartialConfiguration becomes `on`
  kStoreSection,             // the pending settings are stored, a protocol mask of 0 as all four
  // Only when the host reports the WAN-acceleration component as installed,
  // and its warning only then: enabled becomes `number` (1 or 0).
  kSetEnabled,
  kSetProtocol,            // the bit `number` of protocols is set when `on`, else cleared
  kSetMaxDiskCacheSizeMb,  // max_disk_cache_size_mb becomes `number`
  kSetDatabasePath,        // database_path becomes (a copy of) `value`
};

enum class Warning : std::uint8_t { kNone, kEmpty, kNotBoolean };

// A child of the section that the rules read, in the order in which they try
// the tags: the first one that the element path contains decides.
struct ChildRule {
  const wchar_t* tag;
  Action action;
  std::uint32_t bit;  // of protocols; 0 for the others
};
inline constexpr ChildRule kChildRules[] = {
    {tags::kEnabled, Action::kSetEnabled, 0},
    {tags::kMaxDiskCacheSizeMb, Action::kSetMaxDiskCacheSizeMb, 0},
    {tags::kDatabasePath, Action::kSetDatabasePath, 0},
    {tags::kProtocolFlags[0].tag, Action::kSetProtocol, tags::kProtocolFlags[0].bit},
    {tags::kProtocolFlags[1].tag, Action::kSetProtocol, tags::kProtocolFlags[1].bit},
    {tags::kProtocolFlags[2].tag, Action::kSetProtocol, tags::kProtocolFlags[2].bit},
    {tags::kProtocolFlags[3].tag, Action::kSetProtocol, tags::kProtocolFlags[3].bit},
};

// Applied in this order: the reset, then the action, then the warning.
struct Effect {
  // Store an all-zero record and read the store back into the pending
  // settings; PartialConfiguration becomes true.
  bool reset = false;
  Action action = Action::kNone;
  // The element belongs to the module's section: the handler's non-zero
  // result, from which the walk learns that the section was found.
  bool taken_in = false;
  const ChildRule* rule = nullptr;  // the child tag that decided, if any
  bool on = false;                  // the value is "1"
  std::uint32_t number = 0;
  Warning warning = Warning::kNone;
  // The element's text as a wide string, when the action or the warning
  // reads it; null otherwise.
  WideText value;
};

// The effect of the element that path ends with. name and text are UTF-8 as
// TinyXML holds them; text is null for an element without text. Path is
// ElementPath or WidePath: the text() of the path and its tests, each true
// when PathContains(text(), format, arguments) finds
//   InAnySection            "\%s" with wan_optimization
//   InPartialConfiguration  "\%s\%s" with quorvane_configuration, partial_configuration
//   InModuleSection         "\%s\%s" with quorvane_configuration, wan_optimization
//   ContainsTag(tag)        "\%s" with tag.
// A null name has no effect. Throws std::bad_alloc when memory runs out.
template <class Path>
Effect ElementEffect(const Path& path, const char* name, const char* text,
                     const ImportContext& context);

// The warning's line for the host's log: "%s" takes the element path, a
// second "%s" the value.
const wchar_t* WarningFormat(Warning warning);

// As the C library's wide-string-to-int: leading white space, a sign, digits
// up to the first other character; out of range gives the nearest limit. The
// bits go to the unsigned field unchanged, so "-1" is 4294967295.
std::uint32_t ReadDecimal(const wchar_t* value);

// The protocol mask that the section stores for a pending mask: 0 (none) is
// stored as all four, deliberately.
constexpr std::uint32_t StoredProtocols(std::uint32_t protocols) {
  return protocols == 0 ? tags::kAllProtocols : protocols;
}

// Whether name (UTF-8) is the section's, in any letter case, as the import
// takes it.
bool IsSectionName(const char* name);

// The parts of ElementEffect that do not depend on the path's type.
namespace detail {
void PartialConfiguration(Effect& effect, const char* text);
void Child(Effect& effect, const ChildRule& rule, const char* text);
}  // namespace detail

template <class Path>
Effect ElementEffect(const Path& path, const char* name, const char* text,
                     const ImportContext& context) {
  Effect effect;
  if (name == nullptr) return effect;
  effect.reset = !context.partial_configuration && !context.temp_import_mode && path.InAnySection();
  // Deliberately before the temporary mode's test: a temporary import still
  // records partial_configuration for the imports after it.
  if (path.InPartialConfiguration()) {
    detail::PartialConfiguration(effect, text);
    return effect;
  }
  if (context.temp_import_mode || !path.InModuleSection()) return effect;
  effect.taken_in = true;
  if (IsSectionName(name)) {
    effect.action = Action::kStoreSection;
    return effect;
  }
  // The path is searched, not the name, so an element below a known tag is
  // taken as that tag.
  for (const ChildRule& rule : kChildRules) {
    if (path.ContainsTag(rule.tag)) {
      detail::Child(effect, rule, text);
      break;
    }
  }
  return effect;
}

}  // namespace mavrelon::rules

#endif  // MAVRELON_SECTION_RULES_ELEMENT_RULES_H_
