// The subcommands. Each returns the process's exit status; messages go to
// standard error, data to standard output.
#ifndef QUORVANE_CONFIG_COMMANDS_H_
#define QUORVANE_CONFIG_COMMANDS_H_

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace quorvane_config {

enum ExitStatus : int {
  kSuccess = 0,
  kUsageError = 1,
  kNotLoadedOrSaved = 2,  // a file or the module could not be loaded or saved
  kValueWarnings = 3,     // imported, with the last-error value 87
  kNotStored = 4,         // get: the store holds no value of its own for the key
  kNoSectionApplied = 5,  // import --require-section: the file has no section it applies
};

// The module file; empty for the one beside the executable.
struct ModuleChoice {
  std::string path;
};

int RunExport(const ModuleChoice& module, const std::string& file);
// strict: a file with findings (those of check) is refused, exit 3, before
// the module runs; the dry run says so and exits 3 too. require_section: a
// file without a section the import applies leaves the store as it is and
// gives kNoSectionApplied.
int RunImport(const ModuleChoice& module, const std::string& file, bool show, bool strict,
              bool require_section);
int RunDryRun(const ModuleChoice& module, const std::string& file, bool strict,
              bool require_section);
int RunTempImport(const ModuleChoice& module, const std::string& file);
int RunShow(bool json);
int RunSet(const std::vector<std::string>& assignments, const std::vector<std::string>& defaults,
           bool dry_run);
int RunCheck(const std::string& file);
// Several keys: one line each, in their order; a key not stored keeps its
// line, empty, and the status is kNotStored.
int RunGet(const std::vector<std::string>& keys);
// show --format=env: a KEY=VALUE line for each key the store holds, as set
// takes it back.
int PrintSettingsForSet();
int RunUndo(bool dry_run);
// export --replace FILE, export - and export --into FILE -; dry_run: export
// [--replace] --dry-run FILE, which prints the diff of FILE against what the
// export would save and writes nothing (0: it would save; 2: it would refuse).
int RunExportReplacing(const ModuleChoice& module, const std::string& file, bool replace,
                       const std::string& into, bool dry_run);

// Why an export refused to save over file, on standard error (and as the
// JSON's refusal), pointing to check for the place; a refusal that the
// overwrite rule does not explain is the save's own failure.
struct ExportRefusal;
void ReportRefusal(const std::string& file, const std::optional<ExportRefusal>& refusal);
// The same for a save that another process kept from the file's writers' lock.
void ReportLockHeld(const std::string& file);

// The keys of set and get, and a message for one that is none of them.
const std::vector<std::string>& SettingKeys();
std::string UnknownKeyMessage(const std::string& key);

// Shared by check, import and its dry run.
struct FileCheck;
struct CheckContext;
// What the module starts an import from, as the store says now; none when
// the store cannot be read.
std::optional<CheckContext> ContextFromStore();
// Prints the findings (or puts them in the JSON object) and gives check's
// exit status for them; on standard error each as a message, prefixed.
int ReportFindings(const std::string& shown, const FileCheck& check, std::FILE* out);
// Before an import or its dry run: check's findings on file, from the store
// as the module will find it, printed on standard error. kStoreUnreadable:
// the store cannot be read, nothing printed. kRefused: strict, and the file
// has findings; *refusal then says so ("--strict: FILE has N findings").
enum class ImportFindings { kGoOn, kStoreUnreadable, kRefused };
ImportFindings ReportImportFindings(const std::string& file, bool strict, std::string* refusal);

}  // namespace quorvane_config

#endif  // QUORVANE_CONFIG_COMMANDS_H_
