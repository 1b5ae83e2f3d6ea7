#!/usr/bin/env bash
# quorvane-config(1) renders and describes every subcommand; the bash
# completion completes what --help lists; cmake --install puts both in place.
# Usage: man_and_completion_test.sh TOOL BUILD_DIR COMPLETION_SCRIPT
set -uo pipefail
tool=$1 build=$2 completion=$3
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install"
page=$prefix/share/man/man1/quorvane-config.1
installed_completion=$prefix/share/bash-completion/completions/quorvane-config
[[ -f $page ]] || fail "no installed $page"
[[ -f $installed_completion ]] || fail "no installed $installed_completion"
cmp -s "$installed_completion" "$completion" || fail "the installed completion differs"

# The subcommands, as --help lists them.
commands=$("$tool" --help | sed -n '/^Subcommands:/,/^$/p' | sed -n 's/^  \([a-z-]*\) .*/\1/p')
[[ -n $commands ]] || fail "no subcommands in --help"

rendered=$(MANWIDTH=100 man -l "$page" 2>&1) || fail "man -l failed: $rendered"
for command in $commands; do
  grep -q "^   $command\$" <<<"$rendered" || fail "the page has no section for $command"
  # Each section is that subcommand's --help, as roff shows it.
  grep -qF "Usage: quorvane-config $command" <<<"$rendered" || fail "no usage of $command"
done
grep -qF "3  imported, but the module reported value warnings" <<<"$rendered" ||
  fail "the page lacks the exit status"

# Completes the words before the cursor of LINE (split as bash splits them,
# with '=' breaking words) and prints the candidates.
complete_line() {
  bash --norc --noprofile -c '
    source "$1"
    COMP_LINE=$2 COMP_POINT=${#2}
    read -ra COMP_WORDS <<<"${2//=/ = }"
    [[ $2 == *[[:space:]=] ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _quorvane_config
    echo "${COMPREPLY[*]}"' completion "$installed_completion" "$1"
}

expect() {
  local got
  got=$(complete_line "$1")
  [[ $got == "$2" ]] || fail "completing '$1' gave '$got', not '$2'"
}
expect "quorvane-config sh" "show"
expect "quorvane-config --store /tmp/s.json ch" "check"
expect "quorvane-config import --d" "--dry-run"
expect "quorvane-config set max_d" "max_disk_cache_size_mb="
expect "quorvane-config set enabled=o" "on off"
expect "quorvane-config get data" "database_path"
expect "quorvane-config help te" "temp-import"
all=$(complete_line "quorvane-config ")
[[ $(tr ' ' '\n' <<<"$all" | sort) == "$(sort <<<"$commands")" ]] ||
  fail "the completion's commands '$all' are not those of --help: $commands"

if ((failures)); then exit 1; fi
echo "man page and completion: ok"
