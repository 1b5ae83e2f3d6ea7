/*
 * Turns what was typed into messages, at two stages. Before the parse, AsksForJson,
 * NamedSubcommand and UnknownSubcommand scan the raw words, with argv[0] at index 0, and step over
 * the values of the options that take one ahead of the command. After a failed parse,
 * FailureMessage combines the words CLI11 left unclaimed with the known option names, and closes
 * with the usage hint. PrintHelp answers a help request or reports an unknown topic. Names come
 * from the app on each call, so its subcommands must be registered beforehand.
 */
#include "cli_messages.h"

#include <iostream>
#include <sstream>

#include "commands.h"
#include "findings.h"
#include "report.h"

namespace quorvane_config {

// A const array at namespace scope is local to its file by default; the extern declaration in the
// header is what lets other files link to it.
const char kMessagePrefix[] = "quorvane-config: ";

namespace {

const char kUsageHint[] = "run 'quorvane-config --help' for the commands, or 'COMMAND --help'";

// The filter that accepts everything yields all registered subcommands. Without a filter, CLI11
// gives only those the parse has chosen, which is what FailureMessage wants.
std::vector<CLI::App*> Subcommands(const CLI::App& app) {
  return const_cast<CLI::App&>(app).get_subcommands([](CLI::App*) { return true; });
}

std::vector<std::string> SubcommandNames(const CLI::App& app) {
  std::vector<std::string> names;
  for (CLI::App* sub : Subcommands(app)) names.push_back(sub->get_name());
  return names;
}

std::string UnknownCommandMessage(const CLI::App& app, const std::string& word) {
  std::string near = NearestWord(word, SubcommandNames(app));
  return "unknown command '" + word + "'" +
         (near.empty() ? std::string() : "; did you mean '" + near + "'?");
}

// The long names of the options of app and of the app above it.
std::vector<std::string> OptionNames(const CLI::App* app) {
  std::vector<std::string> names;
  for (const CLI::App* a = app; a != nullptr; a = a->get_parent()) {
    for (const CLI::Option* option : a->get_options()) {
      // CLI11 keeps long names without their dashes; they are put back so that the names compare
      // with words as typed.
      for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
    }
  }
  return names;
}

}  // namespace

namespace {

// The index of the first word that stands where a subcommand goes, or 0.
std::size_t CommandWord(const std::vector<std::string>& arguments) {
  // Starting at 1 passes over argv[0], which leaves 0 free to mean that no command was found.
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    if (word == "--") return 0;
    if (word == "--module" || word == "--store" || word == "--log") {
      // For "--store check get" the answer is the index of "get", since "check" is the store's
      // value. In the form "--store=check" the value is part of the word, and the test for a
      // leading dash skips both at once.
      ++i;  // its value
      continue;
    }
    if (!word.empty() && word[0] == '-') continue;
    return i;
  }
  return 0;
}

bool IsSubcommand(const CLI::App& app, const std::string& word) {
  for (const std::string& name : SubcommandNames(app)) {
    if (name == word) return true;
  }
  return false;
}

}  // namespace

bool AsksForJson(const std::vector<std::string>& arguments) {
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    if (word == "--") return false;
    if (word == "--json") return true;
    // Skipping the value keeps "--log --json" from counting as a request for JSON.
    if (word == "--module" || word == "--store" || word == "--log") ++i;  // its value
  }
  return false;
}

std::optional<std::string> NamedSubcommand(const CLI::App& app,
                                           const std::vector<std::string>& arguments) {
  std::size_t at = CommandWord(arguments);
  if (at == 0 || !IsSubcommand(app, arguments[at])) return std::nullopt;
  // A dry run is named so whatever else is wrong with its arguments.
  const CLI::App* sub = const_cast<CLI::App&>(app).get_subcommand(arguments[at]);
  // Only a subcommand that has the option gets the longer name: "import --dry-run a.xml" gives
  // "import --dry-run".
  if (sub->get_option_no_throw("--dry-run") != nullptr) {
    for (std::size_t i = at + 1; i < arguments.size() && arguments[i] != "--"; ++i) {
      if (arguments[i] == "--dry-run") return arguments[at] + " --dry-run";
    }
  }
  return arguments[at];
}

std::optional<std::string> UnknownSubcommand(const CLI::App& app,
                                             const std::vector<std::string>& arguments) {
  std::size_t at = CommandWord(arguments);
  if (at == 0 || IsSubcommand(app, arguments[at])) return std::nullopt;
  return UnknownCommandMessage(app, arguments[at]);
}

const char* UsageHint() { return kUsageHint; }

std::string FailureMessage(const CLI::App* app, const CLI::Error& error) {
  std::string what = error.what();
  std::string out;
  // Words that nothing took are the first thing wrong: without them, "-v"
  // alone would be reported as a missing subcommand.
  std::vector<std::string> unclaimed = app->remaining(true);
  // The words in the error's text replace those from remaining(), so that none is reported twice.
  if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
    // "The following argument(s) was (were) not expected: A B"
    std::istringstream words(what.substr(what.find(':') + 1));
    unclaimed.clear();
    for (std::string word; words >> word;) unclaimed.push_back(word);
  }
  const CLI::App* chosen = app;
  std::vector<CLI::App*> selected = const_cast<CLI::App*>(app)->get_subcommands();
  // With a subcommand chosen, OptionNames covers its options and those of the app above it;
  // otherwise just the app's.
  if (!selected.empty()) chosen = selected.front();
  for (const std::string& word : unclaimed) {
    if (word.rfind('-', 0) == 0) {
      // The value is cut off before the lookup: "--stor=x" is compared as "--stor", but the
      // message shows the whole word.
      std::string name = word.substr(0, word.find('='));
      std::string near = NearestWord(name, OptionNames(chosen));
      if (near == name) {
        // An option of the subcommand, typed before it.
        out += kMessagePrefix;
        out += "option '" + name + "' goes after the command: '";
        out += app->get_name();
        out += " ";
        out += chosen->get_name();
        out += " " + name + "'\n";
      } else {
        // The parentheses make a std::string first; two character arrays cannot be added to each
        // other.
        out += kMessagePrefix + ("unknown option '" + word + "'") +
               (near.empty() ? std::string() : "; did you mean '" + near + "'?") + "\n";
      }
    } else {
      out += kMessagePrefix + ("unexpected argument '" + word + "'") + "\n";
    }
  }
  // With no unclaimed word to blame, CLI11's own text is the message.
  if (out.empty()) out = kMessagePrefix + what + "\n";
  return out + kMessagePrefix + kUsageHint + "\n";
}

int PrintHelp(CLI::App& app, const std::string& topic) {
  if (topic.empty()) {
    // help() of an app with a chosen subcommand describes that subcommand.
    std::cout << app.get_formatter()->make_help(&app, app.get_name(), CLI::AppFormatMode::Normal);
    return std::cout.good() ? kSuccess : kNotLoadedOrSaved;
  }
  for (CLI::App* sub : Subcommands(app)) {
    if (sub->get_name() == topic) {
      std::cout << sub->help(app.get_name());
      return std::cout.good() ? kSuccess : kNotLoadedOrSaved;
    }
  }
  Error(UnknownCommandMessage(app, topic));
  Error(kUsageHint);
  return kUsageError;
}

}  // namespace quorvane_config
