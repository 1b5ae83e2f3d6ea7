// Which stored values are the host's embedded defaults: the store has no
// value of its own for them (no store file, no key, or a null path).
#ifndef QUORVANE_CONFIG_STORE_DEFAULTS_H_
#define QUORVANE_CONFIG_STORE_DEFAULTS_H_

#include <optional>
#include <set>
#include <string>

namespace quorvane_config {

// Keys as set names them; empty optional when the store cannot be read.
std::optional<std::set<std::string>> DefaultedKeys();

}  // namespace quorvane_config

#endif  // QUORVANE_CONFIG_STORE_DEFAULTS_H_
