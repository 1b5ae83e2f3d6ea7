#!/usr/bin/env bash
# Every test: installs what is missing, builds the native library under
# AddressSanitizer and UndefinedBehaviorSanitizer and runs its tests, then the
# other legs that the tree has (the Windows DLL under Wine, the fuzzers,
# clang-tidy). Every leg runs even when an earlier one failed; the exit status
# is non-zero when any of them did.
set -uo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

scripts/install-deps.sh all || exit 1

failed=()
native() {
  cmake --preset test && cmake --build --preset test -j "$jobs" && ctest --preset test -j "$jobs"
}
echo "== native tests (ASan, UBSan)"
native || failed+=(native)

for leg in scripts/test-windows.sh scripts/test-fuzz.sh scripts/test-tidy.sh scripts/test-ansible.sh; do
  if [ -x "$leg" ]; then
    echo "== $leg"
    "$leg" || failed+=("$leg")
  fi
done

if ((${#failed[@]})); then
  echo "FAILED: ${failed[*]}" >&2
  exit 1
fi
echo "all legs passed"
