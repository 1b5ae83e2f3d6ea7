// The help's layout: wrapped to the terminal, and the list of commands with
// the first sentence of each command's description, whose whole is in
// help COMMAND.
#ifndef QUORVANE_CONFIG_HELP_FORMAT_H_
#define QUORVANE_CONFIG_HELP_FORMAT_H_

#include <string>

#include <CLI/CLI.hpp>

namespace quorvane_config {

class HelpFormatter : public CLI::Formatter {
 public:
  // columns: the width to wrap to; 0 for the default of 80.
  explicit HelpFormatter(int columns);

  std::string make_help(const CLI::App* app, std::string name,
                        CLI::AppFormatMode mode) const override;
  std::string make_subcommand(const CLI::App* sub) const override;

 private:
  int columns_;
};

// The description's first sentence: up to its first ". " or ": " outside
// parentheses (the period kept), or all of it.
std::string FirstSentence(const std::string& description);

// Each line of text longer than columns broken at blanks; a broken line goes
// on under the column where its text began (an entry's text, past its name).
std::string WrapLines(const std::string& text, int columns, int entry_column);

}  // namespace quorvane_config

#endif  // QUORVANE_CONFIG_HELP_FORMAT_H_
