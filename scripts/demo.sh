#!/usr/bin/env bash
# The main job, from nothing: installs what is missing of what a build
# needs, builds the release preset without the tests, then plays the host on a fresh settings store (the embedded
# defaults, no store yet) in a temporary folder: export the settings into a
# copy of an example host configuration, show the section written, import it
# back, show the settings; then a dry run of a file with bad values.
set -euo pipefail
cd "$(dirname "$0")/.."

heading() { printf '\n== %s\n' "$*"; }

heading "Installing missing packages"
scripts/install-deps.sh build

heading "Building (release preset, no tests)"
cmake --preset release -DMAVRELON_BUILD_TESTS=OFF >/dev/null
cmake --build --preset release -j "$(nproc)" >/dev/null
tool=$PWD/build/release/bin/quorvane-config
echo "built $tool"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TARNEXA_STORE=$work/settings.json TARNEXA_LOG=$work/QV_CONFIGD.log
config=$work/quorvane_configuration.xml
cp examples/quorvane_configuration.xml "$config"

heading "Stored settings before anything was stored (the embedded defaults)"
"$tool" show

heading "export: the settings into a copy of examples/quorvane_configuration.xml"
"$tool" export "$config"

heading "The section that export wrote"
awk '/<wan_optimization>/,/<\/wan_optimization>/' "$config"

heading "import: the same file back into the store"
"$tool" import "$config"

heading "show"
"$tool" show

heading "import --dry-run of examples/wan_optimization_bad_values.xml"
status=0
"$tool" import --dry-run examples/wan_optimization_bad_values.xml || status=$?
echo "exit status $status (3: it would import, with value warnings); the store is as it was:"
"$tool" show --json
