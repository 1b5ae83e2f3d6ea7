// What a host configuration file says that the module would read otherwise
// than a person reads it. The file is loaded with the module's own loader and
// walked the way the module walks it, with its rules for each element.
#ifndef QUORVANE_CONFIG_FINDINGS_H_
#define QUORVANE_CONFIG_FINDINGS_H_

#include <optional>
#include <string>
#include <vector>

#include "store.h"

namespace quorvane_config {

struct Finding {
  int line = 0;      // 0: not known
  int column = 0;    // 0: not known
  std::string kind;  // a stable name, for scripts
  std::string path;  // the element path as the module builds it; may be empty
  std::optional<std::string> value;
  std::string message;
};

struct FileCheck {
  bool loaded = false;
  std::vector<Finding> findings;  // when not loaded: one, of kind "not_loaded"
  // The record that the module would store last; none when it would store
  // nothing. After a full reset the host gives its own default path back,
  // which the walk cannot know: database_path is then none.
  std::optional<Settings> would_store;
};

// What the module starts from: the stored settings and whether the host
// reports the WAN-acceleration component as installed.
struct CheckContext {
  Settings stored;
  bool component_installed = true;
};

// file: the path to load (UTF-8).
FileCheck CheckConfigFile(const std::string& file, const CheckContext& context);

// "FILE:LINE:COLUMN: message", leaving out what is not known.
std::string FindingLine(const std::string& shown_name, const Finding& finding);

// The closest of candidates to word, when it is close enough to be a likely
// typo; empty otherwise.
std::string NearestWord(const std::string& word, const std::vector<std::string>& candidates);

}  // namespace quorvane_config

#endif  // QUORVANE_CONFIG_FINDINGS_H_
