#include "tarnexa/settings_codec.h"

#include <climits>
#include <limits>

#include "port/port.h"

namespace tarnexa {
namespace {

constexpr const char* kSettingsKey = "wan_acceleration";
constexpr const char* kComponentsKey = "installed_components";
constexpr const char* kEnabledKey = "enabled";
constexpr const char* kPathKey = "database_path";
constexpr const char* kProtocolsKey = "protocols";
constexpr const char* kCacheSizeKey = "max_disk_cache_size_mb";

// Gives false, and says why in *problem when it is given.
bool Refuse(std::string* problem, std::string why) {
  if (problem != nullptr) *problem = std::move(why);
  return false;
}

// A value as a message names it: numbers and literals as written, text and
// containers by their type only, which keeps the message short.
std::string Described(const Json& value) {
  if (value.is_primitive() && !value.is_string()) return value.dump();
  const std::string type = value.type_name();
  return (type == "object" || type == "array" ? "an " : "a ") + type;
}

// Leaves *value as it is when key is absent.
bool DecodeUint32(const Json& section, const char* key, std::uint32_t* value,
                  std::string* problem) {
  const auto it = section.find(key);
  // Success, because DecodeSettings has already put the default in *value.
  if (it == section.end()) return true;
  // The parser gives non-negative integers the unsigned type; negative
  // numbers and fractions are refused here.
  if (!it->is_number_unsigned() ||
      it->get<Json::number_unsigned_t>() > std::numeric_limits<std::uint32_t>::max())
    return Refuse(problem, std::string(kSettingsKey) + "." + key + " is " + Described(*it) +
                               ", not a whole number from 0 to 4294967295");
  *value = static_cast<std::uint32_t>(it->get<Json::number_unsigned_t>());
  return true;
}

bool DecodePath(const Json& section, std::optional<std::wstring>* path, std::string* problem) {
  const auto it = section.find(kPathKey);
  if (it == section.end() || it->is_null()) {
    path->reset();
    return true;
  }
  const std::string where = std::string(kSettingsKey) + "." + kPathKey;
  if (!it->is_string())
    return Refuse(problem, where + " is " + Described(*it) + ", not text or null");
  std::wstring wide;
  if (!mavrelon::port::WideFromUtf8(it->get_ref<const Json::string_t&>(), &wide))
    return Refuse(problem, where + " holds a zero character, which a path cannot");
  *path = std::move(wide);
  return true;
}

}  // namespace

// Resets *settings first, which is what lets absent fields keep their defaults. After a refusal
// the fields decoded before the bad one stay set, so callers must go by the result.
bool DecodeSettings(const Json& document, StoredSettings* settings, std::string* problem) {
  *settings = StoredSettings{};
  const auto it = document.find(kSettingsKey);
  if (it == document.end()) return true;
  if (!it->is_object())
    return Refuse(problem, std::string(kSettingsKey) + " is " + Described(*it) + ", not an object");
  return DecodeUint32(*it, kEnabledKey, &settings->enabled, problem) &&
         DecodePath(*it, &settings->database_path, problem) &&
         DecodeUint32(*it, kProtocolsKey, &settings->protocols, problem) &&
         DecodeUint32(*it, kCacheSizeKey, &settings->max_disk_cache_size_mb, problem);
}

void EncodeSettings(const StoredSettings& settings, Json* document) {
  Json& section = (*document)[kSettingsKey];
  if (!section.is_object()) section = Json::object();
  section[kEnabledKey] = settings.enabled;
  if (settings.database_path)
    section[kPathKey] = mavrelon::port::Utf8FromWide(settings.database_path->c_str());
  else
    section[kPathKey] = nullptr;
  section[kProtocolsKey] = settings.protocols;
  section[kCacheSizeKey] = settings.max_disk_cache_size_mb;
}

void ApplyChange(const SettingsChange& change, Json* document) {
  if (change.enabled || change.database_path || change.protocols || change.max_disk_cache_size_mb) {
    Json& section = (*document)[kSettingsKey];
    if (!section.is_object()) section = Json::object();
    if (change.enabled) section[kEnabledKey] = *change.enabled;
    if (change.database_path) {
      if (*change.database_path)
        section[kPathKey] = mavrelon::port::Utf8FromWide((*change.database_path)->c_str());
      else
        section[kPathKey] = nullptr;
    }
    if (change.protocols) section[kProtocolsKey] = *change.protocols;
    if (change.max_disk_cache_size_mb) section[kCacheSizeKey] = *change.max_disk_cache_size_mb;
  }
  if (change.components) EncodeComponents(*change.components, document);
}

// An absent key gives the default component, but an empty array gives an empty list, so "none
// installed" can be stored.
bool DecodeComponents(const Json& document, std::vector<int>* components, std::string* problem) {
  const std::string not_a_list =
      std::string(kComponentsKey) + " is not a list of whole numbers that fit an int";
  components->clear();
  const auto it = document.find(kComponentsKey);
  if (it == document.end()) {
    components->push_back(kDefaultInstalledComponent);
    return true;
  }
  if (!it->is_array()) return Refuse(problem, not_a_list + ": " + Described(*it));
  for (const Json& entry : *it) {
    // Tested first because is_number_integer is also true for unsigned numbers. A parsed
    // 2147483648 is refused here, while -2147483648 passes below.
    if (entry.is_number_unsigned()) {
      const auto number = entry.get<Json::number_unsigned_t>();
      if (number > static_cast<Json::number_unsigned_t>(INT_MAX))
        return Refuse(problem, not_a_list + ": " + Described(entry));
      components->push_back(static_cast<int>(number));
    } else if (entry.is_number_integer()) {
      const auto number = entry.get<Json::number_integer_t>();
      // non-negative ones are unsigned
      if (number < INT_MIN) return Refuse(problem, not_a_list + ": " + Described(entry));
      components->push_back(static_cast<int>(number));
    } else {
      return Refuse(problem, not_a_list + ": " + Described(entry));
    }
  }
  return true;
}

void EncodeComponents(const std::vector<int>& components, Json* document) {
  Json list = Json::array();
  for (int component : components) list.push_back(component);
  (*document)[kComponentsKey] = std::move(list);
}

bool IsWellFormedStore(const Json& document, std::string* problem) {
  StoredSettings settings;
  std::vector<int> components;
  // Must come first: find on a non-object returns end(), so an array would otherwise decode as all
  // defaults.
  if (!document.is_object())
    return Refuse(problem, "the document is " + Described(document) + ", not an object");
  return DecodeSettings(document, &settings, problem) &&
         DecodeComponents(document, &components, problem);
}

bool WithinNestingLimit(const std::string& text) {
  int depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\')
        ++i;  // the escaped character cannot end the string
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      // The 64th open level passes and the 65th is refused.
      if (++depth > kMaxStoreNesting) return false;
    } else if ((c == ']' || c == '}') && depth > 0) {
      // The depth test above stops stray closers from taking the count below zero, which would let
      // more than 64 openers through.
      --depth;
    }
  }
  return true;
}

}  // namespace tarnexa
