// How the tool names and prints the settings, and how it reads the values
// that a user types. One place, so that show, set and the dry run agree.
#ifndef QUORVANE_CONFIG_SETTINGS_TEXT_H_
#define QUORVANE_CONFIG_SETTINGS_TEXT_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store.h"

namespace quorvane_config {

// The protocol bits of the store, in bit order.
struct ProtocolName {
  const char* name;
  std::uint32_t bit;
};
extern const ProtocolName kProtocolNames[4];  // http 1, cifs 2, mapi 4, ftp 8
constexpr std::uint32_t kAllProtocols = 15;

// Names of the bits set in protocols, in bit order; other bits are left out.
std::vector<std::string> ProtocolList(std::uint32_t protocols);

// Display forms: "on (1)", "http, ftp (9)", "none (0)", "(none)" for a null
// path, "\"\"" for an empty one, any other path with its control characters
// escaped (EscapeControls).
std::string EnabledText(std::uint32_t enabled);
std::string ProtocolsText(std::uint32_t protocols);
std::string DatabasePathText(const std::optional<std::string>& path);
std::string ComponentsText(const std::vector<int>& components);

// A field of the record, for listings and for the dry run's differences.
struct SettingsField {
  const char* key;  // the name that set takes
  std::string (*text)(const Settings& settings);
};
extern const SettingsField kSettingsFields[4];

// Parsers for the values of set. Empty optional: not a valid value.
// enabled: 1/0, true/false, on/off, yes/no, any letter case.
std::optional<std::uint32_t> ParseEnabled(const std::string& value);
// protocols: a number 0..15, "none", "all", or names separated by commas.
std::optional<std::uint32_t> ParseProtocols(const std::string& value);
// A decimal number without sign, at most max.
std::optional<std::uint64_t> ParseUnsigned(const std::string& value, std::uint64_t max);
// components: integers 0..INT_MAX separated by commas; "" is the empty list.
std::optional<std::vector<int>> ParseComponents(const std::string& value);

}  // namespace quorvane_config

#endif  // QUORVANE_CONFIG_SETTINGS_TEXT_H_
