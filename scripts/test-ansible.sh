#!/usr/bin/env bash
# The Ansible module in contrib/ansible: the offline checks of Ansible's
# sanity test, the module in check mode and for real over a table of values,
# and a play against localhost on a temporary store, run from the collection
# tarball that contrib/ansible/build-collection.sh makes, with the
# quorvane-config of the native test build.
set -euo pipefail
cd "$(dirname "$0")/.."
tool=${QUORVANE_CONFIG:-$PWD/build/test/bin/quorvane-config}
if [ ! -x "$tool" ]; then
  cmake --preset test >/dev/null && cmake --build --preset test -j 4 --target quorvane-config
fi
# The interpreter that Ansible runs on; modules run on it too.
python=/usr/bin/python3
module=contrib/ansible/library/quorvane_config.py
"$python" contrib/ansible/tests/sanity.py "$module"
"$python" contrib/ansible/tests/check_mode_table.py "$tool" "$module" examples

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ANSIBLE_LOCALHOST_WARNING=false ANSIBLE_INVENTORY_UNPARSED_WARNING=false

# The collection as users take it: its tarball, installed by ansible-galaxy
# into a folder of its own, holding the library's module as it is.
tarball=$(contrib/ansible/build-collection.sh "$work/dist")
export ANSIBLE_COLLECTIONS_PATH=$work/collections
ansible-galaxy collection install "$tarball" -p "$work/collections" >/dev/null
installed=$work/collections/ansible_collections/mavrelon/quorvane
cmp "$module" "$installed/plugins/modules/quorvane_config.py"
version=$(sed -n 's/^project(mavrelon VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
listed=$(ansible-galaxy collection list mavrelon.quorvane)
grep -q "^mavrelon\.quorvane  *$version *\$" <<<"$listed" ||
  { echo "test-ansible: no mavrelon.quorvane $version installed: $listed" >&2; exit 1; }
shown=$(ansible-doc mavrelon.quorvane.quorvane_config)
grep -q "import_file" <<<"$shown" ||
  { echo "test-ansible: ansible-doc does not show the collection's module" >&2; exit 1; }
export ANSIBLE_NOCOLOR=1 ANSIBLE_RETRY_FILES_ENABLED=false
ansible-playbook -i localhost, -e ansible_python_interpreter="$python" \
  -e "tool=$tool" -e "work=$work" contrib/ansible/tests/play.yml
