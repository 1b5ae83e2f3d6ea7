// Files that stay within the loader's limits but make the parser do the
// most work per byte: the benchmarks' worst cases, timed against a typical
// host file of the same size.
#ifndef MAVRELON_BENCH_HOSTILE_FILE_GENERATOR_H_
#define MAVRELON_BENCH_HOSTILE_FILE_GENERATOR_H_

#include <cstddef>
#include <string>

namespace mavrelon::bench {

// TinyXML compares each new attribute's name with the earlier ones', and
// walks from each new node up to the document.
enum class Hostile {
  kAttributes,     // elements of 256 attributes with two-character names
  kDeep,           // runs of elements 255 levels deep below the root
  kDeepNodes,      // "<!>" after "<!>", 255 levels below the root
  kEmptyElements,  // "<a/>" after "<a/>": the most nodes per byte
  kComments,       // "<!---->" after "<!---->"
  kReferences,     // texts of nothing but "&#1;"
};

constexpr Hostile kHostileShapes[] = {Hostile::kAttributes, Hostile::kDeep,
                                      Hostile::kDeepNodes,  Hostile::kEmptyElements,
                                      Hostile::kComments,   Hostile::kReferences};

const char* NameOf(Hostile shape);

// A quorvane_configuration root of at least `bytes` bytes in that shape.
std::string GenerateHostileFile(Hostile shape, std::size_t bytes);

}  // namespace mavrelon::bench

#endif  // MAVRELON_BENCH_HOSTILE_FILE_GENERATOR_H_
