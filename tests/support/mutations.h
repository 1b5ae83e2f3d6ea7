// Single-byte mutations of a file, as the export's sweeps make them: each
// byte that changes how XML reads (quotes, brackets, '?', '&', '#', ';', a
// zero byte, a UTF-8 lead byte) inserted before, and put in place of, the
// byte at each position swept, and that byte deleted.
// MAVRELON_MUTATION_BYTES=all makes every byte value the set and sweeps
// every position.
#ifndef MAVRELON_TESTS_SUPPORT_MUTATIONS_H_
#define MAVRELON_TESTS_SUPPORT_MUTATIONS_H_

#include <cstdlib>
#include <string>

namespace testing_support {

inline bool SweepsAllMutations() {
  const char* bytes = std::getenv("MAVRELON_MUTATION_BYTES");
  return bytes != nullptr && std::string(bytes) == "all";
}

inline std::string MutationBytes() {
  if (!SweepsAllMutations()) return std::string("\"'<>?&#;\0\xC3", 10);
  std::string every;
  for (int c = 0; c < 256; ++c) every += static_cast<char>(c);
  return every;
}

inline std::string PrintableByte(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u >= 32 && u < 127) return std::string(1, c);
  static const char kHex[] = "0123456789abcdef";
  return std::string("\\x") + kHex[u >> 4] + kHex[u & 15];
}

// Calls visit(mutated, what) for each mutation of original by bytes at the
// positions 0, step(0), step(step(0)), ... up to and with original.size().
template <typename Step, typename Visit>
void ForEachMutation(const std::string& original, const std::string& bytes, Step step,
                     Visit visit) {
  for (std::size_t i = 0; i <= original.size(); i = step(i)) {
    const std::string at = " at " + std::to_string(i);
    for (const char c : bytes) {
      visit(original.substr(0, i) + c + original.substr(i), "inserted " + PrintableByte(c) + at);
      if (i < original.size() && original[i] != c) {
        std::string changed = original;
        changed[i] = c;
        visit(changed, "set " + PrintableByte(c) + at);
      }
    }
    if (i < original.size()) visit(original.substr(0, i) + original.substr(i + 1), "deleted" + at);
  }
}

}  // namespace testing_support

#endif  // MAVRELON_TESTS_SUPPORT_MUTATIONS_H_
