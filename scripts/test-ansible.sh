#!/usr/bin/env bash
# The Ansible module in contrib/ansible: a play against localhost on a
# temporary store, with the quorvane-config of the native test build.
set -euo pipefail
cd "$(dirname "$0")/.."
tool=${QUORVANE_CONFIG:-$PWD/build/test/bin/quorvane-config}
if [ ! -x "$tool" ]; then
  cmake --preset test >/dev/null && cmake --build --preset test -j 4 --target quorvane-config
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ANSIBLE_LIBRARY=$PWD/contrib/ansible/library
export ANSIBLE_LOCALHOST_WARNING=false ANSIBLE_INVENTORY_UNPARSED_WARNING=false
export ANSIBLE_NOCOLOR=1 ANSIBLE_RETRY_FILES_ENABLED=false
ansible-playbook -i localhost, -e ansible_python_interpreter=/usr/bin/python3 \
  -e "tool=$tool" -e "work=$work" contrib/ansible/tests/play.yml
