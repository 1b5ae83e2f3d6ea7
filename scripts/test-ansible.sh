#!/usr/bin/env bash
# The Ansible module in contrib/ansible: the offline checks of Ansible's
# sanity test, the module in check mode and for real over a table of values,
# and a play against localhost on a temporary store, with the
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
export ANSIBLE_LIBRARY=$PWD/contrib/ansible/library
export ANSIBLE_LOCALHOST_WARNING=false ANSIBLE_INVENTORY_UNPARSED_WARNING=false
export ANSIBLE_NOCOLOR=1 ANSIBLE_RETRY_FILES_ENABLED=false
ansible-playbook -i localhost, -e ansible_python_interpreter="$python" \
  -e "tool=$tool" -e "work=$work" contrib/ansible/tests/play.yml
