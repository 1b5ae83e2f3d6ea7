#include "cli_messages.h"

#include <iostream>
#include <sstream>

#include "commands.h"
#include "findings.h"
#include "report.h"

namespace quorvane_config {

namespace {

const char kPrefix[] = "quorvane-config: ";
const char kUsageHint[] = "run 'quorvane-config --help' for the commands, or 'COMMAND --help'";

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
      for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
    }
  }
  return names;
}

}  // namespace

std::optional<std::string> UnknownSubcommand(const CLI::App& app,
                                             const std::vector<std::string>& arguments) {
  const std::vector<std::string> names = SubcommandNames(app);
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    if (word == "--") return std::nullopt;
    if (word == "--module" || word == "--store" || word == "--log") {
      ++i;  // its value
      continue;
    }
    if (!word.empty() && word[0] == '-') continue;
    for (const std::string& name : names) {
      if (name == word) return std::nullopt;
    }
    return UnknownCommandMessage(app, word) + "\n" + kPrefix + kUsageHint;
  }
  return std::nullopt;
}

std::string FailureMessage(const CLI::App* app, const CLI::Error& error) {
  std::string what = error.what();
  std::string out;
  if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
    // "The following argument(s) was (were) not expected: A B"
    std::istringstream words(what.substr(what.find(':') + 1));
    std::string word;
    const CLI::App* chosen = app;
    std::vector<CLI::App*> selected = const_cast<CLI::App*>(app)->get_subcommands();
    if (!selected.empty()) chosen = selected.front();
    while (words >> word) {
      if (word.rfind('-', 0) == 0) {
        std::string name = word.substr(0, word.find('='));
        std::string near = NearestWord(name, OptionNames(chosen));
        out += kPrefix + ("unknown option '" + word + "'") +
               (near.empty() ? std::string() : "; did you mean '" + near + "'?") + "\n";
      } else {
        out += kPrefix + ("unexpected argument '" + word + "'") + "\n";
      }
    }
  }
  if (out.empty()) out = kPrefix + what + "\n";
  return out + kPrefix + kUsageHint + "\n";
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
