#!/usr/bin/env bash
# The includes of the code against the layer table, clang-tidy over the whole
# tree with the checks in .clang-tidy, the layout check of .clang-format, and
# the shell scripts checked by shellcheck. clang-tidy configures a
# native build of its own in build/tidy (clang; the fuzzers and benchmarks on,
# so that every native source has its compile command) and fails on any
# finding. The Win32 sources are compiled, and warned about, by the Windows
# leg only.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/tidy

# First, and without a build: an include relative to the including file
# passes the include roots, so the roots alone do not hold the layer rules.
python3 scripts/check-includes.py

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug \
  -DMAVRELON_FUZZ=ON -DMAVRELON_BENCH=ON >/dev/null

log="$build/clang-tidy.log"
if run-clang-tidy -p "$build" -quiet -j "$(nproc)" \
    "$PWD/(src|tests|tools|tarnexa|bench|fuzz)/" >"$log" 2>&1; then
  echo "clang-tidy: no findings in $(grep -c '^clang-tidy' "$log") files"
else
  sed 's/\x1b\[[0-9;]*m//g' "$log" | grep -E -A3 '(warning|error): ' | grep -v '^clang-tidy'
  echo "clang-tidy: findings (full log: $log)"
  exit 1
fi

# The layout of .clang-format, on every C++ file that git tracks.
if git ls-files -z '*.cc' '*.h' | xargs -0 clang-format --dry-run -Werror 2>"$build/clang-format.log"; then
  echo "clang-format: the tree follows .clang-format"
else
  grep -E 'error:' "$build/clang-format.log" | head -20
  echo "clang-format: files differ from .clang-format (run clang-format -i on them)"
  exit 1
fi

# Every shell script of the tree: the scripts, the CI entry, CMake's helpers,
# the tests' own and contrib's.
shopt -s globstar nullglob
shell_scripts=(scripts/*.sh .ci/run cmake/**/*.sh tests/**/*.sh contrib/**/*.sh)
if shellcheck "${shell_scripts[@]}"; then
  echo "shellcheck: no findings in ${#shell_scripts[@]} scripts"
else
  echo "shellcheck: findings"
  exit 1
fi
