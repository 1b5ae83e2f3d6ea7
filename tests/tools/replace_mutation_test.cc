// Single-byte mutations of the example host file through export --replace,
// as the export's own mutation sweep does them through ExportToXml: the tool
// either writes a file that still names every element and processing
// instruction that the mutated file named, with one section where the module
// puts it, or leaves the file byte for byte as it was. Each run is a process,
// so a spread of positions and bytes is swept; MAVRELON_MUTATION_BYTES=all
// sweeps every position with every byte of the module's sweep.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <tinyxml.h>

#include "tool_fixture.h"
#include "tree_compare.h"

namespace tools_test {
namespace {

using testing_support::ReadBytes;
using testing_support::WriteBytes;

bool SweepsAll() {
  const char* bytes = std::getenv("MAVRELON_MUTATION_BYTES");
  return bytes != nullptr && std::string(bytes) == "all";
}

class ReplaceMutation : public ToolTest {
 protected:
  // What is wrong with exporting bytes with --replace, or the empty string.
  std::string Export(const std::string& bytes) {
    const fs::path file = dir_ / "host.xml";
    WriteBytes(file, bytes);
    const ToolRun run = Run({"export", "--replace", file.string()});
    const std::string after = ReadBytes(file);
    if (run.status != 0) {
      ++refused_;
      if (run.status != 2) return "status " + std::to_string(run.status) + ": " + run.err;
      return after == bytes ? std::string() : "refused, but the file changed";
    }
    ++exported_;
    TiXmlDocument saved;
    if (!saved.LoadFile(file.string().c_str())) return "the saved file does not load";
    int sections = 0;
    for (const TiXmlNode* top = saved.FirstChild(); top != nullptr; top = top->NextSibling()) {
      if (top->ValueStr() == "wan_optimization") ++sections;
      for (const TiXmlNode* child = top->FirstChild(); child != nullptr;
           child = child->NextSibling())
        if (top == saved.FirstChildElement() && child->ValueStr() == "wan_optimization") ++sections;
    }
    if (sections != 1) return std::to_string(sections) + " sections";
    return fuzz::SectionAddedAndMarkupKept(bytes, saved);
  }

  void Check(const std::string& bytes, const std::string& what) {
    const std::string problem = Export(bytes);
    if (!problem.empty() && failures_.size() < 20) failures_.push_back(what + ": " + problem);
  }

  int exported_ = 0;
  int refused_ = 0;
  std::vector<std::string> failures_;
};

TEST_F(ReplaceMutation, NothingNamedIsLostAndARefusalTouchesNothing) {
  const std::string original =
      ReadBytes(fs::path(MAVRELON_EXAMPLES_DIR) / "quorvane_configuration.xml");
  const std::string bytes = SweepsAll() ? std::string("\"'<>?&#;\0\xC3", 10) : "<&\"";
  const std::size_t stride = SweepsAll() ? 1 : 41;
  for (std::size_t i = 0; i <= original.size(); i += stride) {
    const std::string at = " at " + std::to_string(i);
    for (const char c : bytes) {
      Check(original.substr(0, i) + c + original.substr(i), std::string("inserted ") + c + at);
      if (i < original.size() && original[i] != c) {
        std::string changed = original;
        changed[i] = c;
        Check(changed, std::string("set ") + c + at);
      }
    }
    if (i < original.size()) Check(original.substr(0, i) + original.substr(i + 1), "deleted" + at);
  }
  EXPECT_GT(exported_, 0);
  EXPECT_GT(refused_, 0);
  std::string report;
  for (const std::string& failure : failures_) report += "\n  " + failure;
  EXPECT_TRUE(failures_.empty()) << exported_ << " exported, " << refused_ << " refused" << report;
}

}  // namespace
}  // namespace tools_test
