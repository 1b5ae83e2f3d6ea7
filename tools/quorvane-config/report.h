// Output shared by the subcommands.
#ifndef QUORVANE_CONFIG_REPORT_H_
#define QUORVANE_CONFIG_REPORT_H_

#include <memory>
#include <string>
#include <vector>

#include "commands.h"
#include "module.h"
#include "store.h"

namespace quorvane_config {

// "quorvane-config: message" on standard error, the message's controls
// escaped (EscapeControls).
void Error(const std::string& message);
// The same, for a line that is not an error: a warning, or what the module
// logged.
void Note(const std::string& message);
// The same, for a line that says what a command did; left out under --quiet,
// which never silences an error or a warning.
void Summary(const std::string& message);
void SetQuiet(bool quiet);

// Flushes and closes standard output; when anything written to it was lost,
// says so on standard error and gives kNotLoadedOrSaved in place of a
// success, else status.
int FinishStandardOutput(int status);

// The module chosen, or null after an error that names the path.
std::unique_ptr<ConfigModule> LoadModule(const ModuleChoice& choice);

// The settings and components as show prints them, one "key value" a line,
// on standard output; kNotLoadedOrSaved after an error when the store cannot
// be read.
int PrintStoredSettings();

// What the module logs when an import took nothing in.
extern const char kSectionNotFoundLine[];
// The prefix of every value warning.
extern const char kValueWarningPrefix[];

int CountValueWarnings(const std::vector<std::string>& messages);
// Whether an import that logged messages applied a section: the module says
// so only by the absence of kSectionNotFoundLine.
bool AppliedASection(const std::vector<std::string>& messages);

}  // namespace quorvane_config

#endif  // QUORVANE_CONFIG_REPORT_H_
