// Files that stay within the loader's limits but make the parser do the
// most work per byte: the benchmarks' worst cases, timed against a typical
// host file of the same size.
#ifndef MAVRELON_BENCH_HOSTILE_FILE_GENERATOR_H_
#define MAVRELON_BENCH_HOSTILE_FILE_GENERATOR_H_

#include <cstddef>
#include <string>

namespace mavrelon::bench {

// TinyXML compares each new attribute's name with the earlier ones', and
// walks from each new node up to the document. Each shape sits as deep below
// the root as the nesting limit and the depth budget let it.
enum class Hostile {
  kAttributes,     // elements of 256 attributes with two-character names
  kDeep,           // runs of elements as deep as the budget lets a run be
  kDeepNodes,      // "<!>" after "<!>": the shortest node
  kTextsAndNodes,  // "x<!>" after "x<!>": a text between each two nodes
  kEmptyElements,  // "<a/>" after "<a/>": the shortest element
  kComments,       // "<!---->" after "<!---->"
  kReferences,     // texts of nothing but "&#1;"
};

constexpr Hostile kHostileShapes[] = {
    Hostile::kAttributes,    Hostile::kDeep,     Hostile::kDeepNodes, Hostile::kTextsAndNodes,
    Hostile::kEmptyElements, Hostile::kComments, Hostile::kReferences};

const char* NameOf(Hostile shape);

// A quorvane_configuration root of at least `bytes` bytes in that shape,
// within the loader's limits. *level, when given, is how deep the shape went:
// its depth below the root, or for kDeep the length of each run.
std::string GenerateHostileFile(Hostile shape, std::size_t bytes, int* level = nullptr);

}  // namespace mavrelon::bench

#endif  // MAVRELON_BENCH_HOSTILE_FILE_GENERATOR_H_
