#!/usr/bin/env bash
# Each leg of scripts/install-deps.sh is enough alone for its route: every
# program that the route's scripts and builds run comes from a package of the
# leg, from one that those depend on, or from one that every Debian system
# has (Essential, or of priority required). Recommends do not count: the
# script installs without them. Read from this machine's package database.
#
#   install_deps_test.sh PATH-TO-scripts/install-deps.sh
set -euo pipefail
deps=$1
# What Debian installs, not what a user put before it.
export PATH=/usr/sbin:/usr/bin:/sbin:/bin

# The programs each route runs: "build" the README's packaging block and
# scripts/demo.sh, "native" the native tests and the legs on them,
# "windows" the README's Windows block and scripts/test-windows.sh with the
# zip's check.
declare -A programs=(
  [build]="cmake cpack make g++ gcc pkg-config dpkg-shlibdeps file gzip"
  [native]="cmake ctest cpack make g++ gcc cc pkg-config dpkg-shlibdeps dpkg-deb file gzip
            readelf nm clang clang++ clang-tidy clang-format shellcheck lintian man
            ansible-playbook ansible-galaxy ansible-doc ansible jq python3 localedef timeout"
  [windows]="cmake ctest cpack make pkg-config x86_64-w64-mingw32-gcc-posix
             x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-windres /usr/lib/wine/wine64
             /usr/lib/wine/wineserver64 unzip flock apt-get apt-config dpkg-source find sed awk
             mktemp tr"
)

# The package that holds a program, through the alternatives' links; Debian
# 12 still names some by their /bin or /sbin path.
owner() {
  local path=$1 found candidate
  for candidate in "$path" "${path/#\/usr\/bin\//\/bin\/}" "${path/#\/usr\/sbin\//\/sbin\/}"; do
    if found=$(dpkg -S "$candidate" 2>/dev/null | grep -v '^diversion' | head -n 1); then
      [ -n "$found" ] && { echo "${found%%: *}" | tr ',' '\n' | sed 's/:.*//; s/^ *//'; return; }
    fi
  done
  return 1
}

everywhere=$(dpkg-query -W -f='${Package} ${Essential} ${Priority}\n' |
             awk '$2 == "yes" || $3 == "required" { print $1 }')
status=0
for leg in build native windows; do
  mapfile -t wanted < <("$deps" --print "$leg")
  closure=$( { apt-cache depends --recurse --installed --no-recommends --no-suggests \
                 --no-conflicts --no-breaks --no-replaces --no-enhances "${wanted[@]}" |
               grep -v '^ ' | sed 's/:.*//'; echo "$everywhere"; } | sort -u)
  for program in ${programs[$leg]}; do
    path=$(command -v "$program" || true)
    if [ -z "$path" ]; then
      echo "FAIL: $leg: $program is not installed on this machine"
      status=1
      continue
    fi
    real=$(readlink -f "$path")
    if ! packages=$(owner "$real"); then
      echo "FAIL: $leg: no package holds $real ($program)"
      status=1
      continue
    fi
    covered=0
    for package in $packages; do
      grep -qx -- "$package" <<<"$closure" && covered=1
    done
    if ((!covered)); then
      echo "FAIL: install-deps.sh $leg does not bring $program (package $packages)"
      status=1
    fi
  done
done
((status == 0)) && echo "each leg of install-deps.sh brings the programs of its route"
exit "$status"
