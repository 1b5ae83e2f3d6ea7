// A settings record's content as a value, for comparing what a store or a
// host saw: the path is held as a string, none for a null pointer.
#ifndef MAVRELON_TESTS_SETTINGS_VALUE_H_
#define MAVRELON_TESTS_SETTINGS_VALUE_H_

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

namespace testing_support {

struct SettingsValue {
  std::uint32_t enabled = 0;
  std::optional<std::wstring> database_path;
  std::uint32_t protocols = 0;
  std::uint32_t max_disk_cache_size_mb = 0;

  bool operator==(const SettingsValue& o) const {
    return enabled == o.enabled && database_path == o.database_path && protocols == o.protocols &&
           max_disk_cache_size_mb == o.max_disk_cache_size_mb;
  }
};

// Found by GoogleTest through the type's namespace.
inline void PrintTo(const SettingsValue& s, std::ostream* out) {
  *out << "{enabled " << s.enabled << ", path ";
  if (s.database_path) {
    *out << '"';
    for (wchar_t c : *s.database_path) {
      if (c >= 0x20 && c < 0x7F)
        *out << static_cast<char>(c);
      else
        *out << "\\u{" << std::hex << static_cast<std::uint32_t>(c) << std::dec << '}';
    }
    *out << '"';
  } else {
    *out << "null";
  }
  *out << ", protocols " << s.protocols << ", size " << s.max_disk_cache_size_mb << "}";
}

}  // namespace testing_support

#endif  // MAVRELON_TESTS_SETTINGS_VALUE_H_
