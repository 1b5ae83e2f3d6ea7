#!/usr/bin/env bash
# Every test: installs what is missing, builds the native library under
# AddressSanitizer and UndefinedBehaviorSanitizer and runs its tests, then the
# other legs that the tree has (the Windows DLL under Wine, the fuzzers).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

scripts/install-deps.sh all

cmake --preset test
cmake --build --preset test -j "$jobs"
ctest --preset test -j "$jobs"

for leg in scripts/test-windows.sh scripts/test-fuzz.sh scripts/test-tidy.sh; do
  if [ -x "$leg" ]; then
    echo "== $leg"
    "$leg"
  fi
done
