#!/usr/bin/env bash
# The install leg: a release build installs into a temporary prefix, which is
# then moved, with the build folder out of the way, and used alone: the
# tool's version and an export/import round trip, and the consumer project
# built against it with find_package and with pkg-config. Then the Debian
# packages: made with cpack, checked with lintian, installed with dpkg, used
# from the system paths, and purged again (also when a step fails).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=build/install
jobs=${JOBS:-4}
packages=(libmavrelon libtarnexa libmavrelon-dev quorvane-config)

version=$(sed -n 's/^project(mavrelon VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "no project version in CMakeLists.txt" >&2; exit 1; }

work=$(mktemp -d)
installed_packages=0
cleanup() {
  status=$?
  if ((installed_packages)); then
    dpkg --purge "${packages[@]}" >/dev/null || status=1
  fi
  [ -d "$root/$build.away" ] && mv "$root/$build.away" "$root/$build"
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT

step() { echo "-- $*"; }
fail() { echo "test-install: $*" >&2; exit 1; }

# A round trip through the tool: set, export, change, import, show.
round_trip() {
  local tool=$1 dir=$2
  mkdir -p "$dir"
  cp examples/quorvane_configuration.xml "$dir/host.xml"
  export TARNEXA_STORE=$dir/settings.json TARNEXA_LOG=$dir/QV_CONFIGD.log
  "$tool" set enabled=0 protocols=cifs,ftp max_disk_cache_size_mb=77
  "$tool" export "$dir/host.xml"
  grep -q '<max_disk_cache_size_mb>77</max_disk_cache_size_mb>' "$dir/host.xml" ||
    fail "export wrote no section into $dir/host.xml"
  "$tool" set enabled=1 protocols=all max_disk_cache_size_mb=1
  "$tool" import "$dir/host.xml"
  local shown
  shown=$("$tool" show --json)
  unset TARNEXA_STORE TARNEXA_LOG
  local want
  for want in '"enabled": 0' '"max_disk_cache_size_mb": 77' '"protocols": 10'; do
    grep -qF "$want" <<<"$shown" || fail "the import did not restore $want: $shown"
  done
}

check_version() {
  local out
  out=$("$1" --version)
  [ "$out" = "quorvane-config $version" ] || fail "$1 --version says '$out', not $version"
}

# consumer FIND BUILD-DIR [cmake args...]: configure, build and run.
consumer() {
  local find=$1 dir=$2
  shift 2
  cmake -S tests/consumer -B "$dir" -DCONSUMER_FIND="$find" "$@" >/dev/null
  cmake --build "$dir" -j "$jobs" >/dev/null
  mkdir -p "$dir/run"
  cp examples/quorvane_configuration.xml "$dir/run/work.xml"
  TARNEXA_STORE=$dir/run/settings.json TARNEXA_LOG=$dir/run/log \
    "$dir/consumer" examples/quorvane_configuration.xml "$dir/run/work.xml"
}

step "release build (no tests) in $build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DMAVRELON_BUILD_TESTS=OFF -DMAVRELON_DEBIAN_DOCS=OFF >/dev/null
cmake --build "$build" -j "$jobs" >/dev/null
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")

step "install into a temporary prefix, then move it and the build folder away"
cmake --install "$build" --prefix "$work/staged" >/dev/null
mv "$work/staged" "$work/prefix"
mv "$build" "$build.away"
prefix=$work/prefix
(cd "$prefix" && find . -type f | sort)
if grep -rlF "$root" "$prefix"; then fail "installed files name the source or build folder"; fi
for built in tests fuzz bench; do
  if find "$prefix" -name "*${built}*" | grep -q .; then fail "$built installed"; fi
done

step "quorvane-config from the prefix"
check_version "$prefix/bin/quorvane-config"
round_trip "$prefix/bin/quorvane-config" "$work/round-trip"

step "consumer against the prefix: find_package, then pkg-config"
consumer cmake "$work/consumer-cmake" -DCMAKE_PREFIX_PATH="$prefix"
PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig consumer pkg-config "$work/consumer-pc"

mv "$build.away" "$build"

step "Debian packages"
cmake -S . -B "$build" -DMAVRELON_DEBIAN_DOCS=ON >/dev/null
cmake --build "$build" -j "$jobs" >/dev/null
(cd "$build" && cpack -G DEB -B "$work/packages" >/dev/null)
debs=("$work"/packages/*.deb)
for deb in "${debs[@]}"; do
  echo "$(basename "$deb"):"
  dpkg-deb -f "$deb" Package Version Architecture Depends | sed 's/^/  /'
  dpkg-deb -c "$deb" | awk '{print "    " $6 ($7 ? " " $7 " " $8 : "")}'
done
if command -v lintian >/dev/null; then
  step "lintian"
  lintian --fail-on error --tag-display-limit 0 "${debs[@]}"
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "test-install: not root: the packages are not installed" >&2
  exit 0
fi
for pkg in "${packages[@]}"; do
  if dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'ok installed'; then
    fail "$pkg is already installed; not touching it"
  fi
done

step "install the packages, use them from the system paths, purge them"
installed_packages=1
dpkg -i "${debs[@]}" >/dev/null
check_version quorvane-config
[ "$(command -v quorvane-config)" = /usr/bin/quorvane-config ] || fail "quorvane-config is not /usr/bin's"
round_trip quorvane-config "$work/system-round-trip"
consumer cmake "$work/system-consumer-cmake"
consumer pkg-config "$work/system-consumer-pc"
dpkg --purge "${packages[@]}" >/dev/null
installed_packages=0
for path in /usr/bin/quorvane-config "/usr/$libdir/libtarnexa.so" /usr/include/mavrelon.h; do
  [ ! -e "$path" ] || fail "$path is still there after the purge"
done
echo "install leg passed"
