#!/usr/bin/env bash
# The install leg: a release build installs into a temporary prefix, which is
# then moved, with the build folder out of the way, and used alone: the
# tool's version and an export/import round trip, and the consumer project
# built against it with find_package, with pkg-config, and with the compiler
# and pkg-config alone; its host that loads only the module must find the
# host library through the module. Then the Debian packages: made with
# cpack, checked for their contents and synopses and with lintian, installed
# with dpkg, used from the system paths, and purged again (also when a step
# fails).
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

# consumer FIND BUILD-DIR [cmake args...]: configure, build and run both
# hosts of the consumer project.
consumer() {
  local find=$1 dir=$2
  shift 2
  cmake -S tests/consumer -B "$dir" -DCONSUMER_FIND="$find" "$@" >/dev/null
  cmake --build "$dir" -j "$jobs" >/dev/null
  run_hosts "$dir" "$dir/consumer" "$dir/module_only"
}

# run_hosts DIR CONSUMER MODULE-ONLY: each on a copy of the example, in a
# store of its own. A module-only host that still needs libtarnexa.so
# itself would not show whether the module finds it.
run_hosts() {
  local dir=$1 host
  if readelf -d "$3" | grep -q 'NEEDED.*libtarnexa'; then
    fail "$3 depends on libtarnexa itself"
  fi
  for host in "$2" "$3"; do
    mkdir -p "$dir/run-${host##*/}"
    cp examples/quorvane_configuration.xml "$dir/run-${host##*/}/work.xml"
    TARNEXA_STORE=$dir/run-${host##*/}/settings.json TARNEXA_LOG=$dir/run-${host##*/}/log \
      "$host" examples/quorvane_configuration.xml "$dir/run-${host##*/}/work.xml"
  done
}

# docs/design.md's build with the compiler and pkg-config alone: the .pc files
# give no run path, so the host names the library folder itself.
consumer_cc() {
  local dir=$1 host module libdir
  mkdir -p "$dir"
  module=$(pkg-config --variable=module mavrelon)
  libdir=$(pkg-config --variable=libdir tarnexa)
  for host in consumer module_only; do
    # shellcheck disable=SC2046 # pkg-config's flags are words
    cc -std=c99 -Wall -Wextra -Werror -o "$dir/$host" -Itests/consumer "-DCONSUMER_MODULE_PATH=\"$module\"" \
      "tests/consumer/$host.c" tests/consumer/posix/load_posix.c \
      $(pkg-config --cflags --libs mavrelon tarnexa) "-Wl,-rpath,$libdir" -ldl
  done
  run_hosts "$dir" "$dir/consumer" "$dir/module_only"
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
PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig consumer_cc "$work/consumer-cc"

step "a libtarnexa.so of the host's own comes before the one beside the module"
own=$work/own-tarnexa
mkdir -p "$own"
cp "$prefix/$libdir/libtarnexa.so" "$own/"
for host in consumer module_only; do
  cp examples/quorvane_configuration.xml "$own/$host.xml"
  loaded=$(LD_DEBUG=files LD_LIBRARY_PATH=$own TARNEXA_STORE=$own/$host.json TARNEXA_LOG=$own/log \
    "$work/consumer-cmake/$host" examples/quorvane_configuration.xml "$own/$host.xml" 2>&1 >/dev/null |
    grep 'calling init: .*libtarnexa' || true)
  if [ "$(grep -c . <<<"$loaded")" != 1 ] || ! grep -qF "$own/libtarnexa.so" <<<"$loaded"; then
    fail "$host did not use the host's own libtarnexa.so alone: $loaded"
  fi
done

mv "$build.away" "$build"

step "Debian packages"
cmake -S . -B "$build" -DMAVRELON_DEBIAN_DOCS=ON >/dev/null
cmake --build "$build" -j "$jobs" >/dev/null
(cd "$build" && cpack -G DEB -B "$work/packages" >/dev/null)
debs=("$work"/packages/*.deb)
synopses=()
for deb in "${debs[@]}"; do
  echo "$(basename "$deb"):"
  dpkg-deb -f "$deb" Package Version Architecture Depends Description | sed 's/^/  /'
  dpkg-deb -c "$deb" | awk '{print "    " $6 ($7 ? " " $7 " " $8 : "")}'
  synopses+=("$(dpkg-deb -f "$deb" Description | head -n 1)")
done

step "each package has a synopsis of its own"
if printf '%s\n' "${synopses[@]}" | sort | uniq -d | grep .; then
  fail "packages share a synopsis"
fi
for synopsis in "${synopses[@]}"; do
  ((${#synopsis} <= 80)) || fail "synopsis longer than 80 characters: $synopsis"
done

step "every file that cmake --install puts in place is in a package"
cmake --install "$build" --prefix "$work/tree/usr" >/dev/null
(cd "$work/tree" && find . ! -type d | sort) >"$work/installed"
for deb in "${debs[@]}"; do dpkg-deb -c "$deb"; done | awk '$1 !~ /^d/ {print $6}' | sort >"$work/packaged"
if ! diff "$work/installed" "$work/packaged"; then
  fail "cmake --install and the packages differ (< installed only, > packaged only)"
fi
grep -q '^\./usr/share/man/man1/quorvane-config\.1\.gz$' "$work/packaged" || fail "no man page packaged"
grep -q '^\./usr/share/bash-completion/completions/quorvane-config$' "$work/packaged" ||
  fail "no bash completion packaged"

if command -v lintian >/dev/null; then
  step "lintian"
  lintian --fail-on error --tag-display-limit 0 "${debs[@]}" | tee "$work/lintian"
  # None of its tags on the man page (it runs man --warnings too) or the completion.
  if grep -E 'manpage|manual-page|groff-message|bash-completion' "$work/lintian"; then
    fail "lintian has something to say about the man page or the completion"
  fi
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
consumer_cc "$work/system-consumer-cc"
man -w quorvane-config | grep -qx /usr/share/man/man1/quorvane-config.1.gz || fail "man finds no page"
# bash-completion's loader finds the completion by the command's name.
bash --norc --noprofile -c 'source /usr/share/bash-completion/bash_completion &&
  _completion_loader quorvane-config; complete -p quorvane-config' | grep -q -- '-F _quorvane_config' ||
  fail "bash-completion does not load the completion of quorvane-config"
dpkg --purge "${packages[@]}" >/dev/null
installed_packages=0
for path in /usr/bin/quorvane-config "/usr/$libdir/libtarnexa.so" /usr/include/mavrelon.h; do
  [ ! -e "$path" ] || fail "$path is still there after the purge"
done
echo "install leg passed"
