#!/usr/bin/env bash
# The Windows zip, after a build of build/windows: cpack -G ZIP, unpacked into
# a temporary folder, checked for what a Windows integrator needs, and the
# consumer project cross-built against it and run under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=build/windows
wine_prefix=$root/$build/wine-prefix
jobs=${JOBS:-4}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "test-windows-zip: $*" >&2; exit 1; }
# Wine sees the Unix tree as drive Z:.
winpath() { local p=${1//\//\\}; echo "Z:$p"; }

(cd "$build" && cpack -G ZIP -B "$work/package" >/dev/null)
zips=("$work"/package/*.zip)
[ ${#zips[@]} -eq 1 ] || fail "expected one zip, found ${zips[*]}"
echo "-- $(basename "${zips[0]}")"
unzip -q "${zips[0]}" -d "$work/unpacked"
tops=("$work"/unpacked/*)
[ ${#tops[@]} -eq 1 ] || fail "the zip does not hold one top folder"
top=${tops[0]}
(cd "$top" && find . -type f | sort)
for f in bin/mavrelon.dll bin/tarnexa.dll bin/quorvane-config.exe lib/libmavrelon.dll.a \
         lib/libtarnexa.dll.a lib/mavrelon.def include/mavrelon.h include/tarnexa.h \
         include/tarnexa_admin.h lib/cmake/mavrelon/mavrelonConfig.cmake share/doc/mavrelon/LICENSE; do
  [ -f "$top/$f" ] || fail "the zip lacks $f"
done
if find "$top" -iname '*test*' | grep -q .; then fail "the zip holds tests"; fi

cmake -S tests/consumer -B "$work/consumer" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/x86_64-w64-mingw32.cmake" \
  -DCMAKE_BUILD_TYPE=Release -Dmavrelon_DIR="$top/lib/cmake/mavrelon" >/dev/null
cmake --build "$work/consumer" -j "$jobs" >/dev/null

mkdir -p "$work/run"
cp examples/quorvane_configuration.xml "$work/run/work.xml"
version=$(sed -n 's/^project(mavrelon VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
out=$(cmake/windows/wine-run.sh "$wine_prefix" "$top/bin/quorvane-config.exe" --version | tr -d '\r')
[ "$out" = "quorvane-config $version" ] || fail "quorvane-config.exe --version says '$out'"
# tarnexa.dll from the unpacked bin/, as a host that installed it there finds it.
WINEPATH=$(winpath "$top/bin") TARNEXA_STORE=$(winpath "$work/run/settings.json") \
  TARNEXA_LOG=$(winpath "$work/run/log") \
  cmake/windows/wine-run.sh "$wine_prefix" "$work/consumer/consumer.exe" \
  "$(winpath "$root/examples/quorvane_configuration.xml")" "$(winpath "$work/run/work.xml")"
grep -q '<wan_optimization>' "$work/run/work.xml" || fail "the consumer's export left no section"
echo "windows zip passed"
