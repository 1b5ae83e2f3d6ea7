#!/usr/bin/env bash
# Every test: installs what is missing, builds the native library under
# AddressSanitizer and UndefinedBehaviorSanitizer and runs its tests, then the
# other legs (the Windows DLL under Wine, the fuzzers, the static checks, the
# documents' command blocks). A leg whose script is missing or not executable
# fails. Every leg runs even when an earlier one failed; the exit status is
# non-zero when any of them did.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
jobs=$(nproc)

scripts/install-deps.sh all || exit 1

failed=()
native() {
  cmake --preset test && cmake --build --preset test -j "$jobs" && ctest --preset test -j "$jobs"
}
echo "== native tests (ASan, UBSan)"
native || failed+=(native)

for leg in scripts/test-install.sh scripts/test-windows.sh scripts/test-fuzz.sh scripts/test-tidy.sh scripts/test-ansible.sh \
           scripts/test-docs.sh; do
  echo "== $leg"
  if [ ! -x "$leg" ]; then
    echo "$leg is missing or not executable" >&2
    failed+=("$leg")
    continue
  fi
  "$leg" || failed+=("$leg")
done

if ((${#failed[@]})); then
  echo "FAILED: ${failed[*]}" >&2
  exit 1
fi
echo "all legs passed"
