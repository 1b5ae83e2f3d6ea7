// Which stored values are the host's embedded defaults: the store has no
// value of its own for them (no store file, no key, or a null path).
#ifndef QUORVANE_CONFIG_STORE_DEFAULTS_H_
#define QUORVANE_CONFIG_STORE_DEFAULTS_H_

#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "store.h"

namespace quorvane_config {

// Keys as set names them; empty optional when the store cannot be read.
std::optional<std::set<std::string>> DefaultedKeys();

// Everything that set and get need to know of the store at one moment: the
// values the host gives, defaults filled in, and which of them are defaults.
struct StoredState {
  Settings settings;
  std::vector<int> components;
  std::set<std::string> defaulted;

  bool IsDefault(const std::string& key) const { return defaulted.count(key) != 0; }
  // The value of a key of set as JSON: a number, a text, a list of numbers.
  nlohmann::json Value(const std::string& key) const;
  // The value in the form that get prints and set takes back.
  std::string Text(const std::string& key) const;
};

// Empty optional when the store cannot be read.
std::optional<StoredState> ReadStoredState();

}  // namespace quorvane_config

#endif  // QUORVANE_CONFIG_STORE_DEFAULTS_H_
