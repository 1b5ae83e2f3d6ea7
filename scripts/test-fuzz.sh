#!/usr/bin/env bash
# The fuzzers: builds them with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build/fuzz and runs each target for a bounded
# time, all at once, from its seed corpus in fuzz/corpus/<target> and,
# for the import and the export, from a few thousand real XML files that the
# installed packages ship (gathered by fuzz/gather-seeds.sh into
# build/fuzz/seeds/<target>). Any
# finding (a crash, a sanitizer report, a property that does not hold, a leak)
# fails the run and leaves the input in build/fuzz/findings/.
#
#   FUZZ_SECONDS=600 scripts/test-fuzz.sh    # longer than the default 60 s
#   FUZZ_TARGETS="export" scripts/test-fuzz.sh
#
# Inputs that reach new code are kept in build/fuzz/corpus/<target>, so a
# later run goes on from where this one stopped; the seeds are never changed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}
targets=${FUZZ_TARGETS:-"import export text markup"}
build=build/fuzz

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMAVRELON_FUZZ=ON -DMAVRELON_SANITIZE=ON -DMAVRELON_BUILD_TESTS=OFF -DMAVRELON_BUILD_TOOLS=OFF >/dev/null
for target in $targets; do
  cmake --build "$build" -j "$(nproc)" --target "${target}_fuzzer"
done

# The mode bytes before the file: the export's settings as the host's
# defaults (enabled, all four protocols), the import's plain import.
declare -A mode=([export]=080f [import]=00)
max_len=32768
for target in $targets; do
  [ -n "${mode[$target]:-}" ] || continue
  count=$(fuzz/gather-seeds.sh "$build/seeds/$target" "${mode[$target]}" 3000 \
    $((max_len - ${#mode[$target]} / 2)))
  echo "$target: $count seeds from the installed packages' XML files"
done

export UBSAN_OPTIONS=print_stacktrace=1
mkdir -p "$build/findings" "$build/logs"
pids=()
for target in $targets; do
  mkdir -p "$build/corpus/$target" "$build/seeds/$target"
  "$build/fake/${target}_fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=$max_len -print_final_stats=1 -artifact_prefix="$build/findings/$target-" \
    "$build/corpus/$target" "fuzz/corpus/$target" "$build/seeds/$target" \
    >"$build/logs/$target.log" 2>&1 &
  pids+=($!)
done

status=0
i=0
for target in $targets; do
  if wait "${pids[$i]}"; then
    echo "$target: $(grep -E '^stat::number_of_executed_units' "$build/logs/$target.log" | awk '{print $2}') runs, no findings"
  else
    status=1
    echo "$target: FINDING (log: $build/logs/$target.log)"
    grep -E -A3 'ERROR|property does not hold|Test unit written' "$build/logs/$target.log" | head -40
  fi
  i=$((i + 1))
done
exit "$status"
