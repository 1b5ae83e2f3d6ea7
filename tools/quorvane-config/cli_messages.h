// Usage messages: what was typed, the nearest thing that would have worked,
// and the tool's prefix on every line, CLI11's own messages included.
#ifndef QUORVANE_CONFIG_CLI_MESSAGES_H_
#define QUORVANE_CONFIG_CLI_MESSAGES_H_

#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace quorvane_config {

// A message for the first word of arguments (argv[0] first) that stands where
// a subcommand goes but names none; empty when there is none such.
std::optional<std::string> UnknownSubcommand(const CLI::App& app,
                                             const std::vector<std::string>& arguments);

// "run 'quorvane-config --help' ...", the line that follows a usage error.
const char* UsageHint();

// What every message of the tool begins with.
extern const char kMessagePrefix[];

// Whether arguments (argv[0] first) ask for --json, and the subcommand they
// name, as far as can be told before the parse.
bool AsksForJson(const std::vector<std::string>& arguments);
std::optional<std::string> NamedSubcommand(const CLI::App& app,
                                           const std::vector<std::string>& arguments);

// For CLI::App::failure_message.
std::string FailureMessage(const CLI::App* app, const CLI::Error& error);

// help and help COMMAND. Gives the exit status.
int PrintHelp(CLI::App& app, const std::string& topic);

}  // namespace quorvane_config

#endif  // QUORVANE_CONFIG_CLI_MESSAGES_H_
