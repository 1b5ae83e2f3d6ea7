#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need, if missing.
# Run as root. Usage: install-deps.sh [--print] [build|native|windows|all]
#   build    a build without the tests, cmake --install and cpack -G DEB
#   native   the native tests and the legs that run on them
#   windows  the Windows leg
# Each leg alone is enough for its route on a fresh Debian 12 machine.
# --print names the leg's packages, one a line, and installs nothing.
set -euo pipefail
print=0
if [ "${1:-}" = --print ]; then
  print=1
  shift
fi
leg=${1:-all}

# cpack -G DEB runs dpkg-shlibdeps (dpkg-dev), which needs file; dpkg-source
# (dpkg-dev) unpacks the TinyXML source that the sanitizer and Windows builds
# compile.
build=(cmake g++ make pkg-config libtinyxml-dev nlohmann-json3-dev libcli11-dev dpkg-dev file)
# jq reads the tool's JSON in docs/getting-started.md, whose blocks the docs
# leg runs.
native=("${build[@]}" libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev clang-tidy
        clang-format shellcheck lintian man-db bash-completion ansible-core locales jq)
# The Windows leg builds on the same CMake and headers (pkg-config is asked for
# by the shared dependency file; libtinyxml-dev's version picks the TinyXML
# source that the DLL is built from). The zip is unpacked with unzip.
windows=(cmake make pkg-config nlohmann-json3-dev libcli11-dev libtinyxml-dev
         g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine64 dpkg-dev googletest unzip)

wanted=()
case "$leg" in
  build) wanted=("${build[@]}") ;;
  native) wanted=("${native[@]}") ;;
  windows) wanted=("${windows[@]}") ;;
  all) wanted=("${native[@]}" "${windows[@]}") ;;
  *) echo "usage: $0 [--print] [build|native|windows|all]" >&2; exit 1 ;;
esac
if ((print)); then
  printf '%s\n' "${wanted[@]}"
  exit 0
fi

missing=()
for pkg in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages; run as root: apt-get install ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Locales whose letter case is not ASCII's ('I' lowers to a dotless i; in
# Latin-5, 0xDD to 'i'), for the test and the fuzzer that check that the
# markup scan reads characters as TinyXML does in any locale.
if [ "$leg" != windows ] && [ "$leg" != build ] && [ "$(id -u)" -eq 0 ]; then
  locale -a | grep -qix 'tr_TR.utf8' || localedef -i tr_TR -f UTF-8 tr_TR.UTF-8
  locale -a | grep -qix 'tr_TR.iso88599' || localedef -i tr_TR -f ISO-8859-9 tr_TR.ISO-8859-9
fi
