// A unified diff of two texts, line by line, as diff -u and patch read it.
#ifndef QUORVANE_CONFIG_LINE_DIFF_H_
#define QUORVANE_CONFIG_LINE_DIFF_H_

#include <cstddef>
#include <string>

namespace quorvane_config {

// Lines end at LF and keep every other byte (a CR stays part of its line). The
// edit script is a shortest one (Myers) while it needs at most kMaxDiffEdits
// lines deleted and inserted; past that, the part between the texts' common
// first and last lines is shown as deleted whole and inserted whole, so the
// time and memory stay bounded by the texts' sizes. Hunks carry context lines
// of each side, and two changes that are at most 2 * context lines apart share
// a hunk. A last line without an LF is followed by "\ No newline at end of
// file". Empty exactly when the texts are equal.
constexpr std::size_t kMaxDiffEdits = 4096;
std::string UnifiedDiff(const std::string& before, const std::string& after,
                        const std::string& before_name, const std::string& after_name,
                        std::size_t context = 3);

}  // namespace quorvane_config

#endif  // QUORVANE_CONFIG_LINE_DIFF_H_
