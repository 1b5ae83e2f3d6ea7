// The store's document and what this library keeps in it:
//
//   {"wan_acceleration": {"enabled": 1, "database_path": "...",
//                         "protocols": 15, "max_disk_cache_size_mb": 1024},
//    "installed_components": [8]}
//
// Any other key, at the top or inside "wan_acceleration", belongs to someone
// else and survives every write. A key of ours that is absent means its
// default; one that is present with the wrong type makes the whole store
// unreadable, so that nothing is read from or written over a file that
// someone else got wrong.
#ifndef TARNEXA_SETTINGS_CODEC_H_
#define TARNEXA_SETTINGS_CODEC_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tarnexa {

// Keeps the order of keys, so that a file edited by hand stays recognisable.
using Json = nlohmann::ordered_json;

struct StoredSettings {
  std::uint32_t enabled = 1;
  std::optional<std::wstring> database_path;  // none: null or absent
  std::uint32_t protocols = 15;
  std::uint32_t max_disk_cache_size_mb = 1024;
};

// The component that counts as installed when the store lists none.
constexpr int kDefaultInstalledComponent = 8;

// False when a field has the wrong type: not an unsigned 32-bit integer, a
// path that is neither a string nor null or that holds a zero character.
// *problem, when given, then names the field and what is wrong with it.
bool DecodeSettings(const Json& document, StoredSettings* settings, std::string* problem = nullptr);
// Overwrites our four fields and nothing else. document must be an object.
void EncodeSettings(const StoredSettings& settings, Json* document);

// Some of our fields to change; an empty optional leaves the field as the
// document holds it, absent included (so a default stays a default).
struct SettingsChange {
  std::optional<std::uint32_t> enabled;
  std::optional<std::optional<std::wstring>> database_path;  // inner empty: null
  std::optional<std::uint32_t> protocols;
  std::optional<std::uint32_t> max_disk_cache_size_mb;
  std::optional<std::vector<int>> components;
};
// Writes exactly the changed fields. document must be an object.
void ApplyChange(const SettingsChange& change, Json* document);

// False when the list is not an array of integers that fit an int.
bool DecodeComponents(const Json& document, std::vector<int>* components,
                      std::string* problem = nullptr);
void EncodeComponents(const std::vector<int>& components, Json* document);

// An object whose keys of ours all decode; else *problem, when given, says
// which one does not and why.
bool IsWellFormedStore(const Json& document, std::string* problem = nullptr);

// How deep the store's arrays and objects may nest. The JSON library parses,
// copies and destroys a document recursively, so a deeper store could exhaust
// the stack of whichever process touches it; ours nests two levels.
constexpr int kMaxStoreNesting = 64;

// True when no '[' or '{' of text (outside strings) opens a level deeper
// than kMaxStoreNesting. A scan of the bytes only, safe on any input, meant
// to run before the parser sees text.
bool WithinNestingLimit(const std::string& text);

}  // namespace tarnexa

#endif  // TARNEXA_SETTINGS_CODEC_H_
