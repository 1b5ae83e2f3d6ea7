#!/usr/bin/env bash
# Builds the Ansible collection mavrelon.quorvane into OUTDIR (default: the
# current folder) and prints the tarball's path:
#
#   contrib/ansible/build-collection.sh [OUTDIR]
#   ansible-galaxy collection install mavrelon-quorvane-*.tar.gz
#
# The module has one source, library/quorvane_config.py; the collection gets
# a copy of it in plugins/modules, made here in a scratch folder, and the
# version of project() in CMakeLists.txt. Needs ansible-galaxy (ansible-core),
# and no network.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
out=$(mkdir -p "${1:-.}" && cd "${1:-.}" && pwd)

version=$(sed -n 's/^project(mavrelon VERSION \([0-9][0-9.]*\) .*/\1/p' "$top/CMakeLists.txt")
[ -n "$version" ] || { echo "build-collection: no version in $top/CMakeLists.txt" >&2; exit 1; }

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir -p "$stage/plugins/modules" "$stage/meta"
sed "s/^version: .*/version: $version/" "$here/galaxy.yml" >"$stage/galaxy.yml"
cp "$here/meta/runtime.yml" "$stage/meta/"
cp "$here/README.md" "$top/LICENSE" "$stage/"
cp "$here/library/quorvane_config.py" "$stage/plugins/modules/"

tarball=$out/mavrelon-quorvane-$version.tar.gz
ansible-galaxy collection build --force --output-path "$out" "$stage" >/dev/null
[ -f "$tarball" ] || { echo "build-collection: ansible-galaxy made no $tarball" >&2; exit 1; }
echo "$tarball"
