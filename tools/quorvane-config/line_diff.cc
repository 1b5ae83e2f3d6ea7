#include "line_diff.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace quorvane_config {

namespace {

using Lines = std::vector<std::string_view>;

// Each line with its LF, so that a last line without one differs from the
// same text with one.
Lines SplitLines(const std::string& text) {
  Lines lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    const std::size_t next = end == std::string::npos ? text.size() : end + 1;
    lines.emplace_back(text.data() + start, next - start);
    start = next;
  }
  return lines;
}

// One line of the edit script. a and b: the number of lines of each side
// before it, which is also the line's own index on the side that holds it.
struct Op {
  char kind;  // ' ', '-' or '+'
  std::size_t a;
  std::size_t b;
};

// The edits that turn a[a0, a0 + n) into b[b0, b0 + m), appended to ops in
// order; a shortest script while one needs at most kMaxDiffEdits edits.
void MiddleEdits(const Lines& a, std::size_t a0, std::size_t n, const Lines& b, std::size_t b0,
                 std::size_t m, std::vector<Op>* ops) {
  using Index = std::ptrdiff_t;
  const Index big_n = static_cast<Index>(n);
  const Index big_m = static_cast<Index>(m);
  const Index most = static_cast<Index>(std::min(n + m, kMaxDiffEdits));
  const Index offset = most + 1;
  std::vector<Index> v(static_cast<std::size_t>(2 * most + 3), 0);
  // trace[d]: v as it was before step d, for diagonals -d..d.
  std::vector<std::vector<Index>> trace;
  auto at = [&](Index k) -> Index& { return v[static_cast<std::size_t>(offset + k)]; };
  auto same = [&](Index x, Index y) {
    return a[a0 + static_cast<std::size_t>(x)] == b[b0 + static_cast<std::size_t>(y)];
  };
  Index found = -1;
  for (Index d = 0; d <= most && found < 0; ++d) {
    trace.emplace_back(v.begin() + (offset - d), v.begin() + (offset + d + 1));
    for (Index k = -d; k <= d; k += 2) {
      Index x = (k == -d || (k != d && at(k - 1) < at(k + 1))) ? at(k + 1) : at(k - 1) + 1;
      Index y = x - k;
      while (x < big_n && y < big_m && same(x, y)) ++x, ++y;
      at(k) = x;
      if (x >= big_n && y >= big_m) {
        found = d;
        break;
      }
    }
  }

  std::vector<Op> middle;
  if (found < 0) {  // past the bound: all of one side out, all of the other in
    for (std::size_t i = 0; i < n; ++i) middle.push_back({'-', a0 + i, b0});
    for (std::size_t j = 0; j < m; ++j) middle.push_back({'+', a0 + n, b0 + j});
    ops->insert(ops->end(), middle.begin(), middle.end());
    return;
  }
  auto op = [&](char kind, Index x, Index y) {
    middle.push_back({kind, a0 + static_cast<std::size_t>(x), b0 + static_cast<std::size_t>(y)});
  };
  Index x = big_n;
  Index y = big_m;
  for (Index d = found; d > 0; --d) {
    const std::vector<Index>& before = trace[static_cast<std::size_t>(d)];
    auto was = [&](Index k) { return before[static_cast<std::size_t>(k + d)]; };
    const Index k = x - y;
    const Index from = (k == -d || (k != d && was(k - 1) < was(k + 1))) ? k + 1 : k - 1;
    const Index from_x = was(from);
    const Index from_y = from_x - from;
    while (x > from_x && y > from_y) {
      --x, --y;
      op(' ', x, y);
    }
    if (x == from_x) {
      op('+', x, y - 1);
    } else {
      op('-', x - 1, y);
    }
    x = from_x;
    y = from_y;
  }
  while (x > 0 && y > 0) {
    --x, --y;
    op(' ', x, y);
  }
  ops->insert(ops->end(), middle.rbegin(), middle.rend());
}

// "-START,COUNT" as diff -u writes it: COUNT left out when it is 1, and an
// empty range named by the line before it.
std::string Range(char sign, std::size_t before, std::size_t count) {
  std::string range(1, sign);
  range += std::to_string(count == 0 ? before : before + 1);
  if (count != 1) range += "," + std::to_string(count);
  return range;
}

void AppendLine(char kind, std::string_view line, std::string* out) {
  out->push_back(kind);
  out->append(line);
  if (line.empty() || line.back() != '\n') out->append("\n\\ No newline at end of file\n");
}

}  // namespace

std::string UnifiedDiff(const std::string& before, const std::string& after,
                        const std::string& before_name, const std::string& after_name,
                        std::size_t context) {
  if (before == after) return std::string();
  const Lines a = SplitLines(before);
  const Lines b = SplitLines(after);
  std::size_t head = 0;
  while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
  std::size_t tail = 0;
  while (tail < a.size() - head && tail < b.size() - head &&
         a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
    ++tail;

  std::vector<Op> ops;
  for (std::size_t i = 0; i < head; ++i) ops.push_back({' ', i, i});
  MiddleEdits(a, head, a.size() - head - tail, b, head, b.size() - head - tail, &ops);
  for (std::size_t i = tail; i > 0; --i) ops.push_back({' ', a.size() - i, b.size() - i});

  std::string out = "--- " + before_name + "\n+++ " + after_name + "\n";
  std::size_t i = 0;
  while (i < ops.size()) {
    while (i < ops.size() && ops[i].kind == ' ') ++i;
    if (i == ops.size()) break;
    const std::size_t start = i > context ? i - context : 0;
    // The hunk runs to the last change that is close enough to the one
    // before it, and context lines past that.
    std::size_t last = i;
    for (std::size_t j = i + 1; j < ops.size() && j - last <= 2 * context + 1; ++j)
      if (ops[j].kind != ' ') last = j;
    const std::size_t end = std::min(ops.size(), last + 1 + context);
    std::size_t old_count = 0;
    std::size_t new_count = 0;
    for (std::size_t j = start; j < end; ++j) {
      old_count += ops[j].kind != '+' ? 1 : 0;
      new_count += ops[j].kind != '-' ? 1 : 0;
    }
    out += "@@ " + Range('-', ops[start].a, old_count) + " " + Range('+', ops[start].b, new_count) +
           " @@\n";
    for (std::size_t j = start; j < end; ++j)
      AppendLine(ops[j].kind, ops[j].kind == '+' ? b[ops[j].b] : a[ops[j].a], &out);
    i = end;
  }
  return out;
}

}  // namespace quorvane_config
