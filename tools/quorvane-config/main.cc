// quorvane-config: a command-line host for the WAN-optimization module. It
// loads the module as the endpoint client does and calls its entry points;
// it reads and edits the settings store through the host library directly.
#include <cstring>
#include <exception>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli_messages.h"
#include "commands.h"
#include "help_format.h"
#include "input_file.h"
#include "json_output.h"
#include "platform.h"
#include "report.h"

namespace quorvane_config {
namespace {

// The footer of the main help and of each subcommand's help. Its numbers are promises to scripts,
// so they have to agree with the constants that Run and the commands return.
const char kExitStatus[] = R"(Exit status:
  0  success
  1  usage error: an unknown option or subcommand, a missing argument, or a
     bad KEY=VALUE of set (nothing is changed)
  2  a file could not be loaded or saved (the configuration file, or the
     settings store: then an import stored nothing), the module could not
     be loaded, or standard output could not be written
  3  imported, but the module reported value warnings (last-error value 87);
     the warnings are printed on standard error; for check: findings
  4  get: the store holds no value of its own for KEY (the host's default
     applies; standard output stays empty)
  5  import --require-section: FILE has no wan_optimization section that the
     import applies; the settings store is unchanged

Global options (before or after the subcommand): --module, --store, --log,
-q/--quiet.
Environment: TARNEXA_STORE (the settings store) and TARNEXA_LOG (the log
file) tell the host library where to work; --store and --log override them
for one run.)";

// One set of variables for all subcommands: file, json and dry_run are each bound to several of
// them. That works because a run accepts exactly one subcommand. CLI11 keeps references to the
// fields, so the object has to outlive the parse.
struct Arguments {
  ModuleChoice module;
  std::string store;
  std::string log;
  std::string file;
  bool dry_run = false;
  bool show = false;
  bool strict = false;
  bool json = false;
  bool quiet = false;
  bool require_section = false;
  std::vector<std::string> assignments;
  std::vector<std::string> defaults;
  bool replace = false;
  std::string into;
  std::vector<std::string> keys;
  std::string format = "text";
  std::string help_topic;
};

const char kJsonHelp[] =
    "Print one JSON object on standard output instead, also when the run fails: command, "
    "status (the exit status), ok, errors (the messages), and the fields of the command "
    "(see the README)";

// Works in a fixed order: declare the options, settle JSON mode from the raw arguments, parse, set
// the environment, then run one command. A return without FinishJsonOutput is fine here, since
// main calls it on whatever status comes back.
int Run(int argc, char** argv) {
  platform::PrepareConsole();
  std::string refusal;
  // An empty list ends the run at once. A refusal is only kept for now, because it is not yet
  // known whether errors have to go into a JSON object as well.
  std::vector<std::string> utf8 = platform::Arguments(argc, argv, &refusal);
  if (utf8.empty()) return kNotLoadedOrSaved;
  // These point into the strings of utf8, which must not be changed or destroyed before the parse
  // is over.
  std::vector<const char*> pointers;
  pointers.reserve(utf8.size());
  for (const std::string& argument : utf8) pointers.push_back(argument.c_str());

  CLI::App app(
      "Moves the wan_optimization section of the endpoint client's XML "
      "configuration file between that file and the settings store, through "
      "the configuration module (libmavrelon), as the client does.",
      "quorvane-config");
  // Set before the subcommands are made, which take it over.
  app.formatter(std::make_shared<HelpFormatter>(platform::TerminalColumns()));
  app.footer(kExitStatus);  // copied into every subcommand made below
  // The version flag, like --help, leaves the parse by an exception, which the handler below turns
  // into output and success.
  app.set_version_flag("--version", "quorvane-config " QUORVANE_CONFIG_VERSION);
  // Exactly one subcommand, which is what lets the code after the parse take the front of the list
  // without a check.
  app.require_subcommand(1, 1);
  app.fallthrough();  // the global options may also follow the subcommand
  // Options as on POSIX: CLI11 on Windows would take a file "/dir/a.xml" for
  // an option "/dir" (inherited by the subcommands made below).
  app.allow_windows_style_options(false);

  Arguments args;
  app.add_option("--module", args.module.path,
                 "The module to load, instead of the one beside this program")
      ->type_name("PATH");
  app.add_option("--store", args.store,
                 "The settings store to use for this run (sets TARNEXA_STORE)")
      ->type_name("PATH");
  app.add_option("--log", args.log, "The log file to use for this run (sets TARNEXA_LOG)")
      ->type_name("PATH");
  app.add_flag("-q,--quiet", args.quiet,
               "Print no line that says what was done; errors, warnings and the lines an "
               "import logged still go to standard error");

  CLI::App* exporting =
      app.add_subcommand("export",
                         "Add a wan_optimization section holding the stored settings to FILE "
                         "(ExportToXml) and save it. A FILE that does not exist, and -, get a "
                         "whole host file: the section under a quorvane_configuration root, "
                         "which import takes back.");
  exporting->add_option("FILE", args.file, "The host configuration file; - for standard output")
      ->required();
  // Also selects the code path: with --replace the export goes through RunExportReplacing rather
  // than RunExport.
  exporting->add_flag("--replace", args.replace,
                      "Take the wan_optimization sections out of FILE first, so that it holds "
                      "one; FILE changes in one step, or not at all. When it already holds "
                      "the bytes that the export would save, nothing is written (\"unchanged\")");
  exporting->add_flag("--dry-run", args.dry_run,
                      "Print a unified diff of FILE against what the export (with --replace: "
                      "export --replace) would save, and write nothing; exit status 0 when the "
                      "export would save, 2 when it would refuse, with the reason");
  exporting
      ->add_option("--into", args.into,
                   "With FILE -: export into a copy of this file instead of an empty document")
      ->type_name("FILE");
  exporting->add_flag("--json", args.json, kJsonHelp);

  CLI::App* importing =
      app.add_subcommand("import",
                         "Apply the wan_optimization section of FILE to the settings store "
                         "(ImportFromXml). The module works on a scratch copy, and the store is "
                         "replaced with the result in one step, under its lock, only when the "
                         "import succeeded and all of it could be stored. The findings of check "
                         "and the lines that the import logs go to standard error, then a "
                         "summary that says what happened to the store.");
  importing->add_option("FILE", args.file, "The host configuration file; - for standard input")
      ->required();
  importing->add_flag("--json", args.json, kJsonHelp);
  // The option is kept so that --show can exclude it: a dry run stores nothing, so giving both is
  // a parse error.
  CLI::Option* dry_run =
      importing->add_flag("--dry-run", args.dry_run,
                          "Import into a scratch copy of the store and print what would change, "
                          "field by field (old \u2192 new); the store and its log are untouched");
  importing->add_flag("--show", args.show, "Print the stored settings afterwards")
      ->excludes(dry_run);
  importing->add_flag("--strict", args.strict,
                      "Refuse a FILE that check has findings for: they are printed, the exit "
                      "status is 3 and nothing is stored (with --dry-run: exit 3, and it says "
                      "that the import would refuse it)");
  importing->add_flag("--require-section", args.require_section,
                      "Exit with 5, the store unchanged, when FILE has no wan_optimization "
                      "section under quorvane_configuration (--json: section_applied)");

  CLI::App* temp_import =
      app.add_subcommand("temp-import",
                         "The temporary import (AdvancedOp \"mxq_temp_import\"): FILE is loaded "
                         "and walked, the settings are neither reset nor changed (on a scratch "
                         "copy, as an import).");
  temp_import->add_option("FILE", args.file, "The host configuration file; - for standard input")
      ->required();
  temp_import->add_flag("--json", args.json, kJsonHelp);

  CLI::App* check =
      app.add_subcommand("check",
                         "Read FILE as the module does and report, with its line, whatever the "
                         "module would take otherwise than it reads: elements no rule reads, "
                         "values it turns into something else, a full reset, sections it "
                         "applies twice or not at all, or why the file does not load. Nothing "
                         "is changed. A file that the export would refuse to save over says "
                         "so, with why and where. Places are LINE:COLUMN from 1, the column in "
                         "bytes as vim counts (a tab, and each byte of a character, is one "
                         "column). Exit status 0: clean; 3: findings; 2: not loaded.");
  check->add_option("FILE", args.file, "The host configuration file; - for standard input")
      ->required();
  check->add_flag("--json", args.json, kJsonHelp);

  CLI::App* get = app.add_subcommand(
      "get",
      "Print one stored value, in the form that set takes back byte for byte: "
      "set KEY=\"$(get KEY)\" changes nothing. A key that the store does not hold "
      "prints nothing, says on standard error that the host's default applies and "
      "what it is, and exits with 4, so that v=\"$(get KEY)\" && set KEY=\"$v\" "
      "leaves a default a default. Several keys: one line each, in their order, a key "
      "not stored an empty line (exit 4). --json: value, and default (true when the "
      "host's default applies); for several keys values and defaults.");
  // Bound to a vector, so several keys may follow; their order is kept for RunGet.
  get->add_option("KEY", args.keys,
                  "enabled, protocols, max_disk_cache_size_mb, database_path or components")
      ->required();
  get->add_flag("--json", args.json, kJsonHelp);

  CLI::App* show =
      app.add_subcommand("show",
                         "Print the stored settings and installed components (protocol flags: "
                         "http 1, cifs 2, mapi 4, ftp 8).");
  // A format outside the set fails in the parse, so the code below only has to tell "env" from the
  // default "text".
  show->add_option("--format", args.format,
                   "text (for people), or env: a KEY=VALUE line for each key that the store "
                   "holds, which set takes back as it is; a key at the host's default is left "
                   "out, so that it stays one")
      ->check(CLI::IsMember({"text", "env"}));
  show->add_flag("--json", args.json,
                 "One JSON object: command, status, ok and errors, as every command "
                 "gives, and enabled, protocols (a number), "
                 "protocol_names, max_disk_cache_size_mb, database_path, "
                 "components, store, and defaults: the keys whose values are the "
                 "host's defaults");

  CLI::App* set =
      app.add_subcommand("set",
                         "Change stored settings. Keys: enabled=1|0|true|false|on|off|yes|no; "
                         "protocols=http,cifs,mapi,ftp|none|all|0..15 (an import of an exported "
                         "none gives all four, and set says so); "
                         "max_disk_cache_size_mb=0..2147483647 (what an import of the "
                         "export gives back); database_path=TEXT (empty: an empty path); "
                         "components=N,N... (empty: none). A value exactly as get prints the "
                         "stored one keeps it. All are checked first, then written in one step "
                         "under the store's lock; a key not given keeps what the store holds. "
                         "When no value changes, nothing is written (\"unchanged\") and the "
                         "backup for undo stays.");
  set->add_option("KEY=VALUE", args.assignments, "The settings to store");
  // Each --default takes one key and may be repeated. An option bound to a vector would otherwise
  // go on taking arguments: in "set --default database_path enabled=1" the limit leaves enabled=1
  // to the KEY=VALUE list.
  set->add_option("--default", args.defaults,
                  "Return KEY to the host's default (database_path; another key only while "
                  "the store holds none of its own)")
      ->type_name("KEY")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->expected(1)
      ->allow_extra_args(false);
  set->add_flag("--dry-run", args.dry_run,
                "Print what would change (key: old \u2192 new) and write nothing");
  set->add_flag("--json", args.json, kJsonHelp);

  CLI::App* undo = app.add_subcommand(
      "undo",
      "Put the settings store back as it was before the last import or set of this tool "
      "(kept in a backup beside it), and print what that changes back. A second undo takes "
      "the first one back.");
  undo->add_flag("--dry-run", args.dry_run, "Only print what undo would change back");
  undo->add_flag("--json", args.json, kJsonHelp);

  CLI::App* help = app.add_subcommand("help", "Print the help of quorvane-config or of COMMAND.");
  // Not required: plain "help" leaves the topic empty, and PrintHelp gets it that way.
  help->add_option("COMMAND", args.help_topic, "A subcommand");

  // Asked for before the parse, so that a run that fails to parse answers
  // in JSON too.
  if (AsksForJson(utf8)) StartJsonOutput(NamedSubcommand(app, utf8));
  // The refusal kept from reading the arguments is reported only now, after JSON mode is settled,
  // so that the object's errors can hold it.
  if (!refusal.empty()) {
    Error(refusal);
    return FinishJsonOutput(kNotLoadedOrSaved);
  }
  // Looked for before the parse, so that a mistyped name gets its own message and a hint instead
  // of the parser's general complaint.
  if (std::optional<std::string> unknown = UnknownSubcommand(app, utf8)) {
    Error(*unknown);
    Error(UsageHint());
    return kUsageError;
  }
  // Used by app.exit in the handler below, so it has to be in place before that runs.
  app.failure_message(FailureMessage);

  try {
    app.parse(static_cast<int>(pointers.size()), pointers.data());
  } catch (const CLI::ParseError& error) {
    std::ostringstream out, err;
    // Caught in string streams rather than printed, because the same text may have to become a
    // JSON field. The code is 0 for help and version and nonzero for real parse errors.
    const int code = app.exit(error, out, err);
    // Help and version are what --json then carries; a usage error is a
    // message like any other.
    if (code == 0 && JsonOutput()) {
      if (dynamic_cast<const CLI::CallForVersion*>(&error) != nullptr) {
        // The trailing line ends belong to the terminal form and are cut from the field; the help
        // text is kept as it is.
        std::string version = out.str();
        while (!version.empty() && version.back() == '\n') version.pop_back();
        JsonReport()["version"] = version;
      } else {
        JsonReport()["help"] = out.str();
      }
    } else {
      std::cout << out.str();
    }
    std::istringstream lines(err.str());
    // Each line becomes a message of its own. A prefix that the text already carries is taken off
    // first, so that Error gets the bare message.
    for (std::string line; std::getline(lines, line);)
      Error(line.rfind(kMessagePrefix, 0) == 0 ? line.substr(std::strlen(kMessagePrefix)) : line);
    // CLI11 has a separate code for each kind of parse error; all of them become the one
    // documented usage status.
    return code == 0 ? kSuccess : kUsageError;
  }

  // The host library reads these on every call, the module's calls included.
  struct Override {
    // A reference to a field of args, not a copy; the loops below end well before args does.
    const std::string& value;
    const char* option;
    const char* variable;
  };
  for (const Override& o : {Override{args.store, "--store", "TARNEXA_STORE"},
                            Override{args.log, "--log", "TARNEXA_LOG"}}) {
    // Counts uses of the option rather than looking at the value, so --store "" is told apart from
    // no --store: the first is a usage error, the second leaves the environment as it was.
    if (app.count(o.option) == 0) continue;
    if (o.value.empty()) {
      Error(std::string(o.option) + " needs a path");
      return kUsageError;
    }
    // Has to happen before a command runs, as the host library learns its locations from these
    // variables. A failure ends the run rather than letting it work on another store than the one
    // asked for.
    if (!platform::SetVariable(o.variable, o.value)) {
      Error(std::string("cannot set ") + o.variable + " to '" + o.value + "'");
      return kNotLoadedOrSaved;
    }
  }

  // Takes effect only after a successful parse, so the messages above are not subject to it.
  SetQuiet(args.quiet);
  // Answered before the variables are checked, so that help can be read even while TARNEXA_STORE
  // or TARNEXA_LOG is set but empty.
  if (*help) return PrintHelp(app, args.help_topic);
  // Set but empty names no file; the host library then has no location, and
  // the tool says which setting is at fault before anything is tried.
  for (const Override& o : {Override{args.store, "--store", "TARNEXA_STORE"},
                            Override{args.log, "--log", "TARNEXA_LOG"}}) {
    // An unset variable gives no value and passes; only one that is present and empty is refused.
    // Where the option was given, the loop above has already put a path there, so the variable is
    // not checked.
    const std::optional<std::string> value = platform::GetVariable(o.variable);
    if (app.count(o.option) == 0 && value && value->empty()) {
      Error(std::string(o.variable) + " is set but empty, so it names no file (unset it for " +
            "the default location); nothing was done");
      return kNotLoadedOrSaved;
    }
  }
  CLI::App* chosen = app.get_subcommands().front();
  if (JsonOutput()) {
    // Replaces the name guessed from the raw arguments with the parsed one, for example "import
    // --dry-run". Commands without that flag leave dry_run false and get the bare name.
    JsonReport()["command"] = chosen->get_name() + (args.dry_run ? " --dry-run" : "");
    // The argument as typed, so "-" stays "-" and no scratch path shows up. Commands without a
    // FILE leave the field out.
    if (!args.file.empty()) JsonReport()["file"] = args.file;
  }
  // Tested ahead of the plain listing, which does not look at the format.
  if (*show && args.format == "env") {
    if (args.json) {
      Error("--format=env and --json are two forms of the listing; give one");
      return FinishJsonOutput(kUsageError);
    }
    return FinishJsonOutput(PrintSettingsForSet());
  }
  if (*show) return RunShow(args.json);
  // Wrapped in a lambda so that each early return, usage errors included, still passes through the
  // refusal field and the JSON print below.
  const int status = [&]() -> int {
    if (*check) return RunCheck(args.file);
    if (*get) return RunGet(args.keys);
    if (*undo) return RunUndo(args.dry_run);
    if (*set) return RunSet(args.assignments, args.defaults, args.dry_run);
    if (*exporting) {
      // Only an export to standard output starts from a document that --into can supply; with a
      // named FILE, that file is itself the starting point.
      if (!args.into.empty() && !IsStandardStream(args.file)) {
        Error("--into goes with the FILE -, for an export to standard output");
        return kUsageError;
      }
      // Without this test the condition below would send "export - --dry-run" to
      // RunExportReplacing, though there is no file to compare with.
      if (args.dry_run && IsStandardStream(args.file)) {
        Error("--dry-run previews a write to FILE; export - writes no file");
        return kUsageError;
      }
      // RunExport is left with one case: a named FILE, without --replace and without --dry-run.
      // The other forms share RunExportReplacing, which is told by its arguments which one is
      // meant.
      if (args.replace || args.dry_run || IsStandardStream(args.file))
        return RunExportReplacing(args.module, args.file, args.replace, args.into, args.dry_run);
      return RunExport(args.module, args.file);
    }
    // Only import and temp-import get this far. The object owns the scratch folder behind "-", so
    // it has to live until the command returns. Check is given the raw argument instead, "-"
    // included.
    std::unique_ptr<InputFile> input = InputFile::Open(args.file);
    // Open has already reported the reason, so only the status is added.
    if (!input) return kNotLoadedOrSaved;
    if (*temp_import) return RunTempImport(args.module, input->path());
    // Both forms take the same strictness and section rules, so that a preview can answer as the
    // import would; --show goes to the real import alone, since the parser excludes it from a dry
    // run.
    return args.dry_run ? RunDryRun(args.module, input->path(), args.strict, args.require_section)
                        : RunImport(args.module, input->path(), args.show, args.strict,
                                    args.require_section);
  }();
  // Every export that ran and failed says why, also when only the save did.
  if (*exporting && status != kSuccess && status != kUsageError && JsonOutput() &&
      !JsonReport().contains("refusal"))
    JsonReport()["refusal"] = "not_saved";
  return FinishJsonOutput(status);
}

}  // namespace
}  // namespace quorvane_config

// Sees to it that a run ends with a status and, in JSON mode, with its object, even when Run
// throws.
int main(int argc, char** argv) {
  // The value that stands when an exception leaves Run before it returns a status.
  int status = quorvane_config::kNotLoadedOrSaved;
  try {
    status = quorvane_config::Run(argc, argv);
  } catch (const std::exception& error) {
    // Reported before the object is printed, so that in JSON mode the message can still be among
    // its errors.
    quorvane_config::Error(error.what());
  }
  // The object of a run that ended before its command ran, or in an
  // exception; a no-op when the command printed it.
  status = quorvane_config::FinishJsonOutput(status);
  // Comes last, once the JSON object has been written, and its result is the exit status of the
  // process.
  return quorvane_config::FinishStandardOutput(status);
}
