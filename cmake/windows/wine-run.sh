#!/bin/sh
# Runs a Windows program under Wine in the given prefix, creating the prefix
# first if it is not there yet. With no program, only makes the prefix.
#
#   wine-run.sh PREFIX [PROGRAM [ARGS...]]
#
# Tests run in parallel; the first of them creates the prefix under a lock
# while the others wait, so that no two processes initialise it at once.
set -eu

prefix=$1
shift
loader=${MAVRELON_WINE_LOADER:-/usr/lib/wine/wine64}
server=$(dirname "$loader")/wineserver64

export WINEPREFIX="$prefix"
# The server beside the loader: Debian's wine package, which would put one
# on PATH, need not be installed.
export WINESERVER="$server"
export WINEDEBUG=-all
# No Mono or Gecko: no installer dialogs, and nothing here needs them.
export WINEDLLOVERRIDES="mscoree,mshtml="

if [ ! -x "$loader" ]; then
  echo "wine-run: no Wine loader at $loader (Debian's wine64 installs it)" >&2
  exit 127
fi

if [ ! -e "$prefix/.mavrelon-ready" ]; then
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    if [ ! -e "$prefix/.mavrelon-ready" ]; then
      rm -rf "$prefix"
      "$loader" wineboot --init >/dev/null 2>&1 || true
      # The registry reaches the disk when the server exits.
      "$server" -w || true
      if [ ! -f "$prefix/system.reg" ]; then
        echo "wine-run: could not create the Wine prefix $prefix" >&2
        exit 1
      fi
      touch "$prefix/.mavrelon-ready"
    fi
  ) 9>"$prefix.lock"
fi

[ $# -eq 0 ] && exit 0
exec "$loader" "$@"
