#!/usr/bin/env bash
# scripts/test.sh over a copy of itself whose legs, cmake and ctest are stubs
# that succeed: it passes with every leg in place, and fails, naming the leg,
# when a leg's script is not executable or missing.
#
#   test_command_test.sh PATH-TO-scripts/test.sh
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tree/scripts" "$work/bin"
cp "$1" "$work/tree/scripts/test.sh"

succeeds() {
  printf '#!/bin/sh\nexit 0\n' >"$1"
  chmod +x "$1"
}
succeeds "$work/bin/cmake"
succeeds "$work/bin/ctest"
for leg in install-deps.sh test-install.sh test-windows.sh test-fuzz.sh test-tidy.sh test-ansible.sh \
           test-docs.sh; do
  succeeds "$work/tree/scripts/$leg"
done
run() { PATH="$work/bin:$PATH" "$work/tree/scripts/test.sh" >"$work/out" 2>&1; }

if ! run; then
  echo "FAIL: test.sh failed with every leg in place"
  cat "$work/out"
  exit 1
fi

chmod -x "$work/tree/scripts/test-fuzz.sh"
if run; then
  echo "FAIL: test.sh passed with a leg that is not executable"
  exit 1
fi
grep -q 'scripts/test-fuzz.sh is missing or not executable' "$work/out"

succeeds "$work/tree/scripts/test-fuzz.sh"
rm "$work/tree/scripts/test-windows.sh"
if run; then
  echo "FAIL: test.sh passed with a leg missing"
  exit 1
fi
grep -q 'scripts/test-windows.sh is missing or not executable' "$work/out"
echo "test.sh fails on a missing or non-executable leg"
