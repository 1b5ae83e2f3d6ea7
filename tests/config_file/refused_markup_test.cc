// Files past the loader's markup limits, through both entry points on a
// host thread's stack: the import gives 2 and stores nothing, the export
// gives -1 and leaves the file byte for byte as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "config_file/load.h"
#include "fake_host.h"
#include "files.h"
#include "import/import_state.h"
#include "mavrelon.h"
#include "run_with_stack.h"
#include "temp_dir.h"

namespace mavrelon {
namespace {

namespace ts = testing_support;

std::string Repeat(const std::string& piece, int times) {
  std::string out;
  out.reserve(piece.size() * static_cast<std::size_t>(times));
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

std::string WithAttributes(int count) {
  std::string element = "<many";
  for (int i = 0; i < count; ++i) element += " a" + std::to_string(i) + "='v'";
  return "<quorvane_configuration>" + element + "/></quorvane_configuration>";
}

class RefusedMarkupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_host::Reset();
    ResetImportState();
  }
  void TearDown() override { ResetImportState(); }

  // The import, then the export, of the bytes on a 1 MiB stack.
  std::vector<int> ImportAndExport(const std::string& bytes) {
    const auto file = dir_ / "quorvane.xml";
    ts::WriteBytes(file, bytes);
    const std::wstring path = ts::WidePath(file);
    std::vector<int> results;
    ts::RunWithStack(1 << 20, [&] {
      results.push_back(ImportFromXml(path.c_str()));
      results.push_back(ExportToXml(path.c_str()));
    });
    return results;
  }

  void ExpectRefused(const std::string& bytes) {
    EXPECT_EQ(ImportAndExport(bytes), (std::vector<int>{2, -1}));
    EXPECT_TRUE(fake_host::SetCalls().empty());
    EXPECT_EQ(ts::ReadBytes(dir_ / "quorvane.xml"), bytes);
    EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"quorvane.xml"});
  }

  ts::TempDir dir_;
};

// Each "<!-->" opens a comment that runs to the next "-->", over the end
// tags that seem to close the levels before it: 100,000 levels in all.
TEST_F(RefusedMarkupTest, LevelsHiddenBehindACommentOpener) {
  const std::string piece = Repeat("<d>", 200) + "<!-->" + Repeat("</d>", 200) + "-->";
  ExpectRefused("<quorvane_configuration>" + Repeat(piece, 500) + Repeat("</d>", 100000) +
                "</quorvane_configuration>");
}

TEST_F(RefusedMarkupTest, AnElementWithMoreAttributesThanTheLimit) {
  ExpectRefused(WithAttributes(kMaxAttributesPerElement + 1));
}

TEST_F(RefusedMarkupTest, AnElementAtTheAttributeLimitIsImportedAndExported) {
  EXPECT_EQ(ImportAndExport(WithAttributes(kMaxAttributesPerElement)), (std::vector<int>{0, 0}));
}

// Elements at the attribute limit, one after another: each new attribute is
// compared with every earlier one, far past the pairs budget of a file that
// size; a few such elements are within it (above).
TEST_F(RefusedMarkupTest, AttributePairsPastTheBudget) {
  std::string element = "<many";
  for (int i = 0; i < kMaxAttributesPerElement; ++i) element += " a" + std::to_string(i) + "='v'";
  element += "/>";
  const std::string bytes =
      "<quorvane_configuration>" + Repeat(element, 40) + "</quorvane_configuration>";
  const std::uint64_t pairs = 40u * kMaxAttributesPerElement * (kMaxAttributesPerElement - 1) / 2;
  ASSERT_GT(pairs, AttributePairBudget(bytes.size()));
  ExpectRefused(bytes);
  const std::string two =
      "<quorvane_configuration>" + Repeat(element, 2) + "</quorvane_configuration>";
  EXPECT_EQ(ImportAndExport(two), (std::vector<int>{0, 0}));
}

// Nodes 256 levels down, 3 bytes each: within the nesting limit, but far
// past the depth budget of a file that size.
TEST_F(RefusedMarkupTest, NodesWhoseDepthsAddUpPastTheBudget) {
  const std::string nodes = Repeat("<!>", 20000);
  const std::string bytes = "<quorvane_configuration>" + Repeat("<d>", kMaxNestingDepth - 1) +
                            nodes + Repeat("</d>", kMaxNestingDepth - 1) +
                            "</quorvane_configuration>";
  ASSERT_GT(20000u * kMaxNestingDepth, DepthBudget(bytes.size()));
  ExpectRefused(bytes);
}

// The deepest files the tests build: every level holding a text before and
// after its child.
TEST_F(RefusedMarkupTest, ElementsAtTheNestingLimitWithTextsAreImportedAndExported) {
  const std::string bytes = "<quorvane_configuration>x" + Repeat("<a>x", kMaxNestingDepth - 1) +
                            Repeat("</a>x", kMaxNestingDepth - 1) + "</quorvane_configuration>";
  EXPECT_EQ(ImportAndExport(bytes), (std::vector<int>{0, 0}));
}

}  // namespace
}  // namespace mavrelon
