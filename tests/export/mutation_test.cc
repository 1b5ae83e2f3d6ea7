// Single-byte mutations of real host files, exported: the export either
// writes a file that still names every element and processing instruction
// that the mutated file named, and that the module imports and exports into
// again, or leaves the file byte for byte as it was.
//
// Every byte of the example host file is deleted, replaced and preceded by
// each byte that changes how XML reads (quotes, brackets, '?', '&', '#',
// ';', a zero byte, a UTF-8 lead byte); of the larger real files, so, every
// byte of their first lines (declarations, DOCTYPEs) and every 29th byte
// after. MAVRELON_MUTATION_BYTES=all sweeps every byte value over every byte
// of each file instead, which takes hours under the sanitizers.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <tinyxml.h>

#include "fake_host.h"
#include "files.h"
#include "mavrelon.h"
#include "mutations.h"
#include "temp_dir.h"
#include "tree_compare.h"

namespace {

namespace fs = std::filesystem;
namespace ts = testing_support;

using ts::ForEachMutation;
using ts::MutationBytes;
using ts::SweepsAllMutations;

struct HostFile {
  const char* path;
  std::size_t whole;   // how many of its first bytes are mutated
  std::size_t stride;  // and after those, every stride-th
};

class MutationSweep : public ::testing::TestWithParam<HostFile> {
 protected:
  // What is wrong with exporting bytes, or the empty string.
  std::string Export(const std::string& bytes) {
    ts::WriteBytes(file_, bytes);
    fake_host::Reset();
    const int result = ExportToXml(ts::WidePath(file_).c_str());
    const std::string after = ts::ReadBytes(file_);
    if (result != 0) {
      ++refused_;
      if (result != -1) return "result " + std::to_string(result);
      return after == bytes ? std::string() : "refused, but the file changed";
    }
    ++exported_;
    // Read back by TinyXML alone.
    TiXmlDocument saved;
    if (!saved.LoadFile(file_.string().c_str())) return "the saved file does not load";
    std::string problem = fuzz::SectionAddedAndMarkupKept(bytes, saved);
    if (!problem.empty()) return problem;
    // And by the module: what it saved, it imports and exports into again.
    const std::wstring path = ts::WidePath(file_);
    const int imported = ImportFromXml(path.c_str());
    if (imported != 0) return "the saved file imports with " + std::to_string(imported);
    fake_host::Reset();
    const int again = ExportToXml(path.c_str());
    if (again != 0) return "a second export gives " + std::to_string(again);
    return {};
  }

  void Check(const std::string& bytes, const std::string& what) {
    const std::string problem = Export(bytes);
    if (!problem.empty() && failures_.size() < 20) failures_.push_back(what + ": " + problem);
  }

  ts::TempDir dir_;
  fs::path file_ = dir_ / "host.xml";
  int exported_ = 0;
  int refused_ = 0;
  std::vector<std::string> failures_;
};

TEST_P(MutationSweep, NothingNamedIsLostAndARefusalTouchesNothing) {
  const std::string original = ts::ReadBytes(GetParam().path);
  const HostFile& host = GetParam();
  ForEachMutation(
      original, MutationBytes(),
      [&host](std::size_t i) {
        return i + (SweepsAllMutations() || i < host.whole ? 1 : host.stride);
      },
      [this](const std::string& bytes, const std::string& what) { Check(bytes, what); });
  // The sweep reached both outcomes, or it proved nothing about one of them.
  EXPECT_GT(exported_, 0);
  EXPECT_GT(refused_, 0);
  std::string report;
  for (const std::string& failure : failures_) report += "\n  " + failure;
  EXPECT_TRUE(failures_.empty()) << exported_ << " exported, " << refused_ << " refused" << report;
}

INSTANTIATE_TEST_SUITE_P(
    HostFiles, MutationSweep,
    ::testing::Values(HostFile{MAVRELON_EXAMPLES_DIR "/quorvane_configuration.xml", 1U << 20, 1},
                      HostFile{MAVRELON_TEST_DATA_DIR "/export/real/maven-settings.xml", 128, 29},
                      HostFile{MAVRELON_TEST_DATA_DIR "/export/real/fontconfig-fonts-persian.conf",
                               128, 29}),
    [](const auto& info) {
      std::string id;
      for (const char c : fs::path(info.param.path).stem().string())
        id += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
      return id;
    });

}  // namespace
