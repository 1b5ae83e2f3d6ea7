#include "report.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "json_output.h"
#include "settings_text.h"
#include "store_defaults.h"
#include "text.h"

namespace quorvane_config {

const char kSectionNotFoundLine[] = "The mavrelon module configuration was not found.";
const char kValueWarningPrefix[] = "ImportConfig: ";

namespace {

int output_error = 0;  // errno of the first failed flush of standard output
bool quiet = false;

void FlushOutput() {
  if (std::fflush(stdout) != 0 && output_error == 0) output_error = errno;
}

}  // namespace

// Data already printed goes out first, so that a terminal or a pipe holding
// both streams shows them in the order they were written. A message carries
// names and values from files, arguments and the store: it is escaped here,
// once for all of them, and escaping again what a caller escaped changes
// nothing. JSON takes the exact text, which its writer escapes.
void Error(const std::string& message) {
  FlushOutput();
  std::fprintf(stderr, "quorvane-config: %s\n", EscapeControls(message).c_str());
  AddJsonError(message);
}

void Note(const std::string& message) {
  FlushOutput();
  std::fprintf(stderr, "quorvane-config: %s\n", EscapeControls(message).c_str());
}

void Summary(const std::string& message) {
  if (!quiet) Note(message);
}

void SetQuiet(bool on) { quiet = on; }

std::unique_ptr<ConfigModule> LoadModule(const ModuleChoice& choice) {
  std::string path = choice.path.empty() ? ConfigModule::DefaultPath() : choice.path;
  std::string error;
  std::unique_ptr<ConfigModule> module = ConfigModule::Load(path, &error);
  if (!module) Error(error);
  return module;
}

int PrintStoredSettings() {
  std::optional<Settings> settings = ReadSettings();
  std::optional<std::vector<int>> components = ReadComponents();
  if (!settings || !components) {
    Error(CannotReadStore(StoreLocation()));
    return kNotLoadedOrSaved;
  }
  std::set<std::string> defaulted = DefaultedKeys().value_or(std::set<std::string>());
  auto mark = [&](const char* key) { return defaulted.count(key) ? "  (host default)" : ""; };
  for (const SettingsField& field : kSettingsFields)
    std::printf("%-24s%s%s\n", field.key, field.text(*settings).c_str(), mark(field.key));
  std::printf("%-24s%s%s\n", "components", ComponentsText(*components).c_str(), mark("components"));
  std::printf("%-24s%s\n", "store", EscapeControls(StoreLocation()).c_str());
  return kSuccess;
}

int FinishStandardOutput(int status) {
  // Output that never arrived is a failure even after the work succeeded; a
  // full disk or a closed pipe shows only when the buffer is flushed.
  FlushOutput();
  int error = output_error;
  bool failed = error != 0 || std::ferror(stdout) != 0;
  if (std::fclose(stdout) != 0) {
    failed = true;
    if (error == 0) error = errno;
  }
  if (!failed) return status;
  std::fprintf(stderr, "quorvane-config: cannot write to standard output%s%s\n",
               error != 0 ? ": " : "", error != 0 ? std::strerror(error) : "");
  return status == kSuccess || status == kValueWarnings ? kNotLoadedOrSaved : status;
}

bool AppliedASection(const std::vector<std::string>& messages) {
  for (const std::string& message : messages) {
    if (message == kSectionNotFoundLine) return false;
  }
  return true;
}

int CountValueWarnings(const std::vector<std::string>& messages) {
  int count = 0;
  for (const std::string& message : messages) {
    if (message.rfind(kValueWarningPrefix, 0) == 0) ++count;
  }
  return count;
}

}  // namespace quorvane_config
