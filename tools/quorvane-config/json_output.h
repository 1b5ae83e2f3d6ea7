// --json: one JSON object per run on standard output, built up by the
// subcommand and printed once when it ends. The fields are documented in
// docs/command-line.md and kept stable for scripts.
#ifndef QUORVANE_CONFIG_JSON_OUTPUT_H_
#define QUORVANE_CONFIG_JSON_OUTPUT_H_

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "findings.h"
#include "store.h"

namespace quorvane_config {

// Whether this run answers in JSON; then data that would go to standard
// output for people is left out. command: null when the arguments name none.
bool JsonOutput();
void StartJsonOutput(const std::optional<std::string>& command);

// value as the tool prints it: every control character (C0, DEL, C1) and
// U+2028 and U+2029 as a \u escape, other text as it is, what is not UTF-8
// replaced (U+FFFD).
std::string JsonText(const nlohmann::json& value);

// The object of this run; fields are filled in by the subcommand.
nlohmann::json& JsonReport();

// Adds a message of Error() to the object's errors.
void AddJsonError(const std::string& message);

// Prints the object with "status" and "ok" (once a run: later calls only
// give status back) and gives the exit status: the one given, or 2 when
// standard output could not take the object.
int FinishJsonOutput(int status);

nlohmann::json SettingsJson(const Settings& settings);
nlohmann::json FindingsJson(const std::vector<Finding>& findings);
// The value warnings among the lines that an import logged, taken apart.
nlohmann::json WarningsJson(const std::vector<std::string>& messages);
// The fields that differ, as {key, old, new} with the values of SettingsJson.
nlohmann::json ChangesJson(const Settings& before, const Settings& after);

// The module's result and the last-error value, and the lines it logged.
void AddModuleCall(int result, std::uint32_t last_error, const std::vector<std::string>& log);

}  // namespace quorvane_config

#endif  // QUORVANE_CONFIG_JSON_OUTPUT_H_
