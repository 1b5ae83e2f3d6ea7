// The preview's unified diff: exact hunks for the shapes that matter, and for
// random texts a script that patch(1) applies and that is a shortest one.

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "files.h"
#include "line_diff.h"
#include "posix/program_child.h"
#include "temp_dir.h"

namespace tools_test {
namespace {

using quorvane_config::UnifiedDiff;

std::string Numbered(int first, int last) {
  std::string text;
  for (int i = first; i <= last; ++i) text += std::to_string(i) + "\n";
  return text;
}

TEST(UnifiedDiffTest, GivesTheHunksThatDiffUWrites) {
  struct Case {
    const char* name;
    std::string before;
    std::string after;
    std::string hunks;  // the diff after its two header lines
  };
  const std::string ten = Numbered(1, 10);
  const Case cases[] = {
      {"one line changed in the middle", ten, Numbered(1, 4) + "five\n" + Numbered(6, 10),
       "@@ -2,7 +2,7 @@\n 2\n 3\n 4\n-5\n+five\n 6\n 7\n 8\n"},
      {"a line added at the end", ten, ten + "11\n", "@@ -8,3 +8,4 @@\n 8\n 9\n 10\n+11\n"},
      {"a file made from nothing", "", "a\nb\n", "@@ -0,0 +1,2 @@\n+a\n+b\n"},
      {"everything removed", "a\n", "", "@@ -1 +0,0 @@\n-a\n"},
      {"the last line loses its line end", "a\nb\n", "a\nb",
       "@@ -1,2 +1,2 @@\n a\n-b\n+b\n\\ No newline at end of file\n"},
      {"a carriage return is part of its line", "a\r\nb\r\n", "a\nb\r\n",
       "@@ -1,2 +1,2 @@\n-a\r\n+a\n b\r\n"},
      // Six unchanged lines between two changes: their contexts meet.
      {"changes six lines apart share a hunk", Numbered(1, 20),
       Numbered(1, 4) + "x\n" + Numbered(6, 11) + "y\n" + Numbered(13, 20),
       "@@ -2,14 +2,14 @@\n 2\n 3\n 4\n-5\n+x\n 6\n 7\n 8\n 9\n 10\n 11\n-12\n+y\n 13\n 14\n 15\n"},
      {"changes seven lines apart do not", Numbered(1, 20),
       Numbered(1, 4) + "x\n" + Numbered(6, 12) + "y\n" + Numbered(14, 20),
       "@@ -2,7 +2,7 @@\n 2\n 3\n 4\n-5\n+x\n 6\n 7\n 8\n"
       "@@ -10,7 +10,7 @@\n 10\n 11\n 12\n-13\n+y\n 14\n 15\n 16\n"},
      // The export's own change: a section put in before the root's end tag.
      {"a section added before the last line", "<root>\n  <a/>\n</root>\n",
       "<root>\n  <a/>\n  <s>\n  </s>\n</root>\n",
       "@@ -1,3 +1,5 @@\n <root>\n   <a/>\n+  <s>\n+  </s>\n </root>\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(UnifiedDiff(c.before, c.after, "old", "new"), "--- old\n+++ new\n" + c.hunks);
  }
  EXPECT_EQ(UnifiedDiff(ten, ten, "old", "new"), "");
  EXPECT_EQ(UnifiedDiff("", "", "old", "new"), "");
}

// The diff applied by hand, strictly: every context and removed line must be
// the text's own at the hunk's place. Gives false when it is not.
bool Apply(const std::string& before, const std::string& diff, std::string* after) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < before.size();) {
    std::size_t end = before.find('\n', at);
    end = end == std::string::npos ? before.size() : end + 1;
    lines.push_back(before.substr(at, end - at));
    at = end;
  }
  std::vector<std::string> diff_lines;
  for (std::size_t at = 0; at < diff.size();) {
    const std::size_t end = diff.find('\n', at);
    if (end == std::string::npos) return false;  // every diff line ends with LF
    diff_lines.push_back(diff.substr(at, end + 1 - at));
    at = end + 1;
  }
  std::size_t next = 0;  // the first line of before not yet copied
  after->clear();
  for (std::size_t i = 2; i < diff_lines.size();) {
    const char* digits = diff_lines[i].c_str() + 4;  // after "@@ -"
    char* end = nullptr;
    if (diff_lines[i].rfind("@@ -", 0) != 0) return false;
    const unsigned long old_start = std::strtoul(digits, &end, 10);
    if (end == digits) return false;
    std::size_t at = old_start == 0 ? 0 : old_start - 1;
    if (diff_lines[i].find(",0 +") != std::string::npos) at = old_start;  // empty old range
    if (at < next) return false;
    while (next < at) *after += lines[next++];
    for (++i; i < diff_lines.size() && diff_lines[i][0] != '@'; ++i) {
      std::string text = diff_lines[i].substr(1);
      if (i + 1 < diff_lines.size() && diff_lines[i + 1] == "\\ No newline at end of file\n")
        text.pop_back();
      const char kind = diff_lines[i][0];
      if (kind == '\\') continue;
      if (kind != '+') {
        if (next >= lines.size() || lines[next] != text) return false;
        ++next;
      }
      if (kind != '-') *after += text;
    }
  }
  while (next < lines.size()) *after += lines[next++];
  return true;
}

std::size_t ChangedLines(const std::string& diff) {
  std::size_t count = 0;
  for (std::size_t at = diff.find('\n') + 1; at < diff.size(); at = diff.find('\n', at) + 1) {
    if (diff.compare(at, 4, "+++ ") == 0) continue;
    if (diff[at] == '+' || diff[at] == '-') ++count;
  }
  return count;
}

// Lines deleted and inserted by a shortest script: those outside a longest
// common subsequence.
std::size_t ShortestEdits(const std::vector<int>& a, const std::vector<int>& b) {
  std::vector<std::vector<std::size_t>> lcs(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 1; i <= a.size(); ++i)
    for (std::size_t j = 1; j <= b.size(); ++j)
      lcs[i][j] =
          a[i - 1] == b[j - 1] ? lcs[i - 1][j - 1] + 1 : std::max(lcs[i - 1][j], lcs[i][j - 1]);
  return a.size() + b.size() - 2 * lcs[a.size()][b.size()];
}

std::string Text(const std::vector<int>& lines, bool last_line_end) {
  std::string text;
  for (int line : lines) text += "l" + std::to_string(line) + "\n";
  if (!last_line_end && !text.empty()) text.pop_back();
  return text;
}

TEST(UnifiedDiffTest, RandomTextsGetAShortestScriptThatPatchApplies) {
  // A fixed seed, so that a failing text can be made again.
  std::mt19937 random(20270102);  // NOLINT(cert-msc51-cpp)
  testing_support::TempDir dir;
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE(round);
    std::vector<int> a(random() % 30), b(random() % 30);
    const int alphabet = 2 + static_cast<int>(random() % 6);
    for (int& line : a) line = static_cast<int>(random()) % alphabet;
    for (int& line : b) line = static_cast<int>(random()) % alphabet;
    const std::string before = Text(a, random() % 4 != 0);
    const std::string after = Text(b, random() % 4 != 0);
    const std::string diff = UnifiedDiff(before, after, "old", "new", random() % 4);
    if (before == after) {
      EXPECT_EQ(diff, "");
      continue;
    }
    std::string applied;
    ASSERT_TRUE(Apply(before, diff, &applied)) << before << "\n" << diff;
    EXPECT_EQ(applied, after) << diff;
    // Where every line ends with its LF, lines are equal as their numbers
    // are, and the script is as short as one can be.
    const auto ends = [](const std::string& text) { return text.empty() || text.back() == '\n'; };
    if (ends(before) && ends(after)) {
      EXPECT_EQ(ChangedLines(diff), ShortestEdits(a, b)) << diff;
    }
    if (round % 10 != 0) continue;
    // patch(1) reads the same format and gives the same text.
    testing_support::WriteBytes(dir / "file", before);
    testing_support::WriteBytes(dir / "diff", UnifiedDiff(before, after, "file", "file"));
    ASSERT_TRUE(testing_support::PatchApplies((dir / "file").string(), (dir / "diff").string()))
        << diff;
    EXPECT_EQ(testing_support::ReadBytes(dir / "file"), after) << diff;
  }
}

// Past the bound the script is no longer the shortest, but it is still right
// and no longer than the texts.
TEST(UnifiedDiffTest, TextsFarApartStillGetAScriptThatApplies) {
  std::string before, after;
  for (std::size_t i = 0; i < quorvane_config::kMaxDiffEdits; ++i) {
    before += "a" + std::to_string(i) + "\n";
    after += "b" + std::to_string(i) + "\n";
  }
  before = "same\n" + before + "end\n";
  after = "same\n" + after + "end\n";
  const std::string diff = UnifiedDiff(before, after, "old", "new");
  std::string applied;
  ASSERT_TRUE(Apply(before, diff, &applied));
  EXPECT_EQ(applied, after);
  EXPECT_EQ(ChangedLines(diff), 2 * quorvane_config::kMaxDiffEdits);
}

}  // namespace
}  // namespace tools_test
