// A fixture that gives each test its own store, log and temporary folder,
// and runs quorvane-config against them.
#ifndef MAVRELON_TESTS_TOOLS_TOOL_FIXTURE_H_
#define MAVRELON_TESTS_TOOLS_TOOL_FIXTURE_H_

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "files.h"
#include "run_tool.h"
#include "temp_dir.h"

namespace tools_test {

namespace fs = std::filesystem;

class ToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(dir_ / "tmp");
    fs::create_directory(dir_ / "output");
  }

  fs::path store() const { return dir_ / "store.json"; }
  fs::path log() const { return dir_ / "QV_CONFIGD.log"; }
  fs::path temp() const { return dir_ / "tmp"; }

  // The store and log come from the environment, as a host sets them; the
  // system's temporary folder is this test's own.
  std::map<std::string, std::string> Environment() const {
    return {{"TARNEXA_STORE", store().string()},
            {"TARNEXA_LOG", log().string()},
            {"TMPDIR", temp().string()}};
  }

  ToolRun Run(const std::vector<std::string>& arguments, const ToolOptions& options = {}) const {
    return RunTool(arguments, Environment(), dir_ / "output", options);
  }

  ToolRun RunWithInput(const std::vector<std::string>& arguments, const std::string& input) const {
    return RunTool(arguments,
                   {{"TARNEXA_STORE", store().string()},
                    {"TARNEXA_LOG", log().string()},
                    {"TMPDIR", temp().string()}},
                   dir_ / "output", &input);
  }

  // The JSON object of a run with --json, which must parse.
  static nlohmann::json Json(const ToolRun& run) {
    nlohmann::json parsed = nlohmann::json::parse(run.out, nullptr, false);
    EXPECT_FALSE(parsed.is_discarded()) << run.out << run.err;
    return parsed;
  }

  // A copy of a shipped example in this test's folder.
  fs::path Example(const std::string& name) const {
    fs::path copy = dir_ / name;
    fs::copy_file(fs::path(MAVRELON_EXAMPLES_DIR) / name, copy);
    return copy;
  }

  // Writes a configuration file into this test's folder.
  fs::path ConfigFile(const std::string& name, const std::string& text) const {
    testing_support::WriteBytes(dir_ / name, text);
    return dir_ / name;
  }

  void Set(const std::vector<std::string>& assignments) const {
    std::vector<std::string> arguments = {"set"};
    arguments.insert(arguments.end(), assignments.begin(), assignments.end());
    ToolRun run = Run(arguments);
    ASSERT_EQ(run.status, 0) << run.err;
  }

  nlohmann::json Show() const {
    ToolRun run = Run({"show", "--json"});
    EXPECT_EQ(run.status, 0) << run.err;
    return nlohmann::json::parse(run.out);
  }

  testing_support::TempDir dir_;
};

// The three warnings that the bad-values example gives.
inline const char* const kBadValueWarnings[] = {
    "ImportConfig: tag <\\quorvane_configuration\\wan_optimization\\enabled> "
    "value should be 1(YES) or 0(NO) (yes). Was imported as 0.\n",
    "ImportConfig: tag <\\quorvane_configuration\\wan_optimization\\support_mapi> "
    "value should be 1(YES) or 0(NO) (on). Was imported as 0.\n",
    "ImportConfig: tag <\\quorvane_configuration\\wan_optimization\\database_path> "
    "value is empty.\n",
};

// The wan_optimization sections in a saved text.
inline int CountSections(const std::string& text) {
  int count = 0;
  for (std::string::size_type at = text.find("<wan_optimization>"); at != std::string::npos;
       at = text.find("<wan_optimization>", at + 1)) {
    ++count;
  }
  return count;
}

// --replace keeps every promise of the plain export: the same files refused
// byte for byte, the same metadata kept, the same writes refused.
struct ExportWay {
  const char* name;
  std::vector<std::string> flags;
};
inline const ExportWay kExportWays[] = {{"export", {}}, {"export --replace", {"--replace"}}};

inline std::vector<std::string> ExportArguments(const ExportWay& way, const fs::path& file) {
  std::vector<std::string> arguments = {"export"};
  arguments.insert(arguments.end(), way.flags.begin(), way.flags.end());
  arguments.push_back(file.string());
  return arguments;
}

inline const char kNotFoundLine[] = "The mavrelon module configuration was not found.\n";

}  // namespace tools_test

#endif  // MAVRELON_TESTS_TOOLS_TOOL_FIXTURE_H_
