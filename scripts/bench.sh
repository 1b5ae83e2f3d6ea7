#!/usr/bin/env bash
# The benchmarks: an optimised build of its own in build/bench, then the
# import and the export against TinyXML's own load and save on generated host
# files of 1, 10 and 50 MB. Ends with the table: each ratio, the time per MB at
# each size, the peak memory of each, the instructions of each against its
# baseline's (counted by valgrind's callgrind, when it is installed), and
# whether each target is met.
#
#   scripts/bench.sh                              # every size
#   scripts/bench.sh --sizes=10                   # one size
#   scripts/bench.sh --benchmark_repetitions=15   # any Google Benchmark flag
#   scripts/bench.sh --instructions=off           # without callgrind's counts
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/bench

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DMAVRELON_BENCH=ON \
  -DMAVRELON_BUILD_TESTS=OFF -DMAVRELON_BUILD_TOOLS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target mavrelon_bench generate_host_file >/dev/null

cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)
echo "machine: ${cpu:-unknown CPU}, $(nproc) CPUs, $(uname -sr)"
exec "$build/fake/mavrelon_bench" "$@"
