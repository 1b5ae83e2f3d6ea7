#!/usr/bin/env bash
# The Windows leg: cross-builds mavrelon.dll, tarnexa.dll, quorvane-config.exe
# and the test programs with mingw-w64, and runs the tests under Wine in a
# prefix of the build folder's own. Installs nothing: scripts/install-deps.sh
# windows brings the packages.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${MAVRELON_JOBS:-$(nproc)}
build=build/windows
prefix=$build/wine-prefix

cmake --preset windows
cmake --build --preset windows -j "$jobs"

# Made once, before the tests start in parallel; they would otherwise wait on
# each other for it.
cmake/windows/wine-run.sh "$PWD/$prefix"

# Every test folder names here, as it is removed, any replacement file
# (rpl*.tmp, or Wine's rf*.tmp) left in it.
leftovers="$PWD/$build/leftovers.txt"
rm -f "$leftovers"
export MAVRELON_LEFTOVERS="$leftovers"

status=0
ctest --preset windows -j "$jobs" || status=$?
# The zip, and the consumer against it.
scripts/test-windows-zip.sh || status=$?

# Nothing a replacement made may stay behind, in a test's folder or
# anywhere else the tests reach.
found=$( { cat "$leftovers" 2>/dev/null || true
           find "$prefix/drive_c/users" "$build/tests" \( -name 'rpl*.tmp' -o -name 'rf*.tmp' \) \
             -print 2>/dev/null || true; } )
if [ -n "$found" ]; then
  echo "test-windows: files left by a replacement:" >&2
  echo "$found" >&2
  status=1
fi

# The prefix's server lingers a few seconds after its last program; stop it
# so that nothing of this leg outlives it.
WINEPREFIX="$PWD/$prefix" /usr/lib/wine/wineserver64 -k 2>/dev/null || true
exit "$status"
