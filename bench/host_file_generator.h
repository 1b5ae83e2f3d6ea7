// Host configuration files for the benchmarks and the fuzzers' seeds: a
// quorvane_configuration root holding many modules' sections of varied shape
// (nested groups, attributes, comments, entity and character references,
// CDATA), with the wan_optimization section in the middle.
#ifndef MAVRELON_BENCH_HOST_FILE_GENERATOR_H_
#define MAVRELON_BENCH_HOST_FILE_GENERATOR_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace mavrelon::bench {

// The text of a file of at least `bytes` bytes (overshooting by one module's
// section at most). The same arguments give the same bytes on every machine:
// the generator draws from its own fixed-seed generator, not from <random>'s
// distributions, whose results differ between standard libraries.
std::string GenerateHostFile(std::size_t bytes, std::uint64_t seed = 1);

}  // namespace mavrelon::bench

#endif  // MAVRELON_BENCH_HOST_FILE_GENERATOR_H_
