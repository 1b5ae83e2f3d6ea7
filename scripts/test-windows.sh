#!/usr/bin/env bash
# The Windows leg: cross-builds mavrelon.dll, tarnexa.dll, quorvane-config.exe
# and the test programs with mingw-w64, and runs the tests under Wine in a
# prefix of the build folder's own. Installs nothing: scripts/install-deps.sh
# windows brings the packages.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
build=build/windows
prefix=$build/wine-prefix

cmake --preset windows
cmake --build --preset windows -j "$jobs"

# Made once, before the tests start in parallel; they would otherwise wait on
# each other for it.
cmake/windows/wine-run.sh "$PWD/$prefix"

status=0
ctest --preset windows -j "$jobs" || status=$?
# The zip, and the consumer against it.
scripts/test-windows-zip.sh || status=$?

# The prefix's server lingers a few seconds after its last program; stop it
# so that nothing of this leg outlives it.
WINEPREFIX="$PWD/$prefix" /usr/lib/wine/wineserver64 -k 2>/dev/null || true
exit "$status"
