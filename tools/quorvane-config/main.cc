// quorvane-config: a command-line host for the WAN-optimization module. It
// loads the module as the endpoint client does and calls its entry points;
// it reads and edits the settings store through the host library directly.
#include <exception>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "commands.h"
#include "platform.h"
#include "report.h"

namespace quorvane_config {
namespace {

const char kExitStatus[] = R"(Exit status:
  0  success
  1  usage error: an unknown option or subcommand, a missing argument, or a
     bad KEY=VALUE of set (nothing is changed)
  2  a file could not be loaded or saved (the configuration file, or the
     settings store: then an import stored nothing), the module could not
     be loaded, or standard output could not be written
  3  imported, but the module reported value warnings (last-error value 87);
     the warnings are printed on standard error

Global options (before or after the subcommand): --module, --store, --log.
Environment: TARNEXA_STORE (the settings store) and TARNEXA_LOG (the log
file) tell the host library where to work; --store and --log override them
for one run.)";

struct Arguments {
  ModuleChoice module;
  std::string store;
  std::string log;
  std::string file;
  bool dry_run = false;
  bool show = false;
  bool json = false;
  std::vector<std::string> assignments;
};

int Run(int argc, char** argv) {
  platform::PrepareConsole();
  std::vector<std::string> utf8 = platform::Arguments(argc, argv);
  std::vector<const char*> pointers;
  pointers.reserve(utf8.size());
  for (const std::string& argument : utf8) pointers.push_back(argument.c_str());

  CLI::App app(
      "Moves the wan_optimization section of the endpoint client's XML "
      "configuration file between that file and the settings store, through "
      "the configuration module (libmavrelon), as the client does.",
      "quorvane-config");
  app.footer(kExitStatus);  // copied into every subcommand made below
  app.set_version_flag("--version", "quorvane-config " QUORVANE_CONFIG_VERSION);
  app.require_subcommand(1, 1);
  app.fallthrough();  // the global options may also follow the subcommand

  Arguments args;
  app.add_option("--module", args.module.path,
                 "The module to load, instead of the one beside this program")
      ->type_name("PATH");
  app.add_option("--store", args.store,
                 "The settings store to use for this run (sets TARNEXA_STORE)")
      ->type_name("PATH");
  app.add_option("--log", args.log, "The log file to use for this run (sets TARNEXA_LOG)")
      ->type_name("PATH");

  CLI::App* exporting =
      app.add_subcommand("export",
                         "Add a wan_optimization section holding the stored settings to FILE "
                         "(ExportToXml) and save it. A FILE that does not exist is created with "
                         "the section alone.");
  exporting->add_option("FILE", args.file, "The host configuration file")->required();

  CLI::App* importing =
      app.add_subcommand("import",
                         "Apply the wan_optimization section of FILE to the settings store "
                         "(ImportFromXml). The module works on a scratch copy, and the store is "
                         "replaced with the result in one step, under its lock, only when the "
                         "import succeeded and all of it could be stored. The lines that the "
                         "import logs go to standard error, then a summary that says what "
                         "happened to the store.");
  importing->add_option("FILE", args.file, "The host configuration file")->required();
  CLI::Option* dry_run =
      importing->add_flag("--dry-run", args.dry_run,
                          "Import into a scratch copy of the store and print what would change, "
                          "field by field (old \u2192 new); the store and its log are untouched");
  importing->add_flag("--show", args.show, "Print the stored settings afterwards")
      ->excludes(dry_run);

  CLI::App* temp_import =
      app.add_subcommand("temp-import",
                         "The temporary import (AdvancedOp \"mxq_temp_import\"): FILE is loaded "
                         "and walked, the settings are neither reset nor changed (on a scratch "
                         "copy, as an import).");
  temp_import->add_option("FILE", args.file, "The host configuration file")->required();

  CLI::App* show =
      app.add_subcommand("show",
                         "Print the stored settings and installed components (protocol flags: "
                         "http 1, cifs 2, mapi 4, ftp 8).");
  show->add_flag("--json", args.json,
                 "One JSON object: enabled, protocols (a number), "
                 "protocol_names, max_disk_cache_size_mb, database_path (null "
                 "for none), components, store");

  CLI::App* set =
      app.add_subcommand("set",
                         "Change stored settings. Keys: enabled=1|0|true|false|on|off|yes|no; "
                         "protocols=http,cifs,mapi,ftp|none|all|0..15; "
                         "max_disk_cache_size_mb=0..4294967295; database_path=TEXT (empty: no "
                         "path stored, the host's default applies); components=N,N... (empty: "
                         "none). All are checked first, then written in one step under the "
                         "store's lock; a key not given keeps what the store holds.");
  set->add_option("KEY=VALUE", args.assignments, "The settings to store")->required();

  try {
    app.parse(static_cast<int>(pointers.size()), pointers.data());
  } catch (const CLI::ParseError& error) {
    return app.exit(error) == 0 ? kSuccess : kUsageError;
  }

  // The host library reads these on every call, the module's calls included.
  struct Override {
    const std::string& value;
    const char* option;
    const char* variable;
  };
  for (const Override& o : {Override{args.store, "--store", "TARNEXA_STORE"},
                            Override{args.log, "--log", "TARNEXA_LOG"}}) {
    if (app.count(o.option) == 0) continue;
    if (o.value.empty()) {
      Error(std::string(o.option) + " needs a path");
      return kUsageError;
    }
    if (!platform::SetVariable(o.variable, o.value)) {
      Error(std::string("cannot set ") + o.variable + " to '" + o.value + "'");
      return kNotLoadedOrSaved;
    }
  }

  if (*exporting) return RunExport(args.module, args.file);
  if (*importing) {
    return args.dry_run ? RunDryRun(args.module, args.file)
                        : RunImport(args.module, args.file, args.show);
  }
  if (*temp_import) return RunTempImport(args.module, args.file);
  if (*show) return RunShow(args.json);
  return RunSet(args.assignments);
}

}  // namespace
}  // namespace quorvane_config

int main(int argc, char** argv) {
  int status = quorvane_config::kNotLoadedOrSaved;
  try {
    status = quorvane_config::Run(argc, argv);
  } catch (const std::exception& error) {
    quorvane_config::Error(error.what());
  }
  return quorvane_config::FinishStandardOutput(status);
}
