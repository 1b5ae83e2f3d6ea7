#!/usr/bin/env bash
# quorvane-config(1) is a page that man and lintian take without a warning and
# that says what --help says; the bash completion completes what --help
# lists, and file names whole; cmake --install puts both in place.
# Usage: man_and_completion_test.sh TOOL BUILD_DIR COMPLETION_SCRIPT
set -uo pipefail
tool=$1 build=$2 completion=$3
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
export LC_ALL=C.UTF-8

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install"
page=$prefix/share/man/man1/quorvane-config.1
installed_completion=$prefix/share/bash-completion/completions/quorvane-config
[[ -f $page ]] || fail "no installed $page"
[[ -f $installed_completion ]] || fail "no installed $installed_completion"
cmp -s "$installed_completion" "$completion" || fail "the installed completion differs"

# The subcommands, as --help lists them.
commands=$("$tool" --help | sed -n '/^Subcommands:/,/^$/p' | sed -n 's/^  \([a-z][a-z-]*\) .*/\1/p')
[[ -n $commands ]] || fail "no subcommands in --help"

# --- the page, as lintian reads it: man's warnings, the whatis entry, 80 columns
warnings=$(man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
[[ -z $warnings ]] || fail "man --warnings: $warnings"
whatis=$(lexgrog "$page" 2>&1) || fail "lexgrog: $whatis"
[[ $whatis == *'"quorvane-config - '?*'"' ]] || fail "lexgrog finds no NAME line: $whatis"
rendered=$(MANWIDTH=80 man -l "$page" 2>/dev/null)
long=$(awk 'length > 80' <<<"$rendered")
[[ -z $long ]] || fail "lines past 80 columns: $long"
for section in NAME SYNOPSIS DESCRIPTION OPTIONS COMMANDS "JSON OUTPUT" "EXIT STATUS" \
               ENVIRONMENT FILES EXAMPLES "SEE ALSO"; do
  count=$(grep -cx "$section" <<<"$rendered")
  [[ $count == 1 ]] || fail "section $section appears $count times"
done
for name in TARNEXA_STORE TARNEXA_LOG XDG_CONFIG_HOME HOME; do
  grep -qE "^       $name( |\$)" <<<"$rendered" || fail "ENVIRONMENT does not describe $name"
done
for name in settings.json.undo settings.json.lock; do
  grep -q "^       .*$name\$" <<<"$rendered" || fail "FILES does not name $name"
done

# What the page repeats from --help, it says in the same words, once where
# every help repeats it. Compared on one long line, without man's line breaks.
flat=$(MANWIDTH=4000 man -l "$page" 2>/dev/null | tr -s ' \n' '  ')
said() { [[ $flat == *"$(tr -s ' \n' '  ' <<<"$1" | sed 's/^ //; s/ $//')"* ]]; }
help_texts() {  # the descriptions of a help's options, positionals and exit status
  "$tool" "$@" --help | awk '/^(Options|Positionals|Subcommands):$/ {list = 1; next}
    /^$/ {list = 0} list && /^  [^ ]/ && length($0) > 30 {print substr($0, 31)}'
}
while IFS= read -r text; do
  said "${text/(see the README)/(see JSON OUTPUT)}" ||
    fail "the page lacks this text of --help: $text"
done < <(help_texts; for command in $commands; do
  "$tool" "$command" --help | sed -n '1p; s/^Usage: //p'; help_texts "$command"; done)
# The exit status, which every help ends with, is on the page once.
while IFS= read -r status; do
  count=$(grep -oF "$status" <<<"$flat" | wc -l)
  [[ $count == 1 ]] || fail "'$status' of the exit status is on the page $count times"
done < <("$tool" --help | awk '/^Exit status:$/ {list = 1; next} /^$/ {list = 0}
  list && /^  [0-9]/ {if (entry) print entry; sub(/^  /, ""); entry = $0; next}
  list {sub(/^ +/, " "); entry = entry $0} END {if (entry) print entry}' | tr -s ' ')

# --- the completion, in a bash that is not interactive, with the
# bash-completion library loaded as the system loads it.
library=/usr/share/bash-completion/bash_completion
[[ -f $library ]] || { fail "no $library"; exit 1; }
files=$prefix/files
mkdir -p "$files/sub dir"
touch "$files/my conf.xml" "$files/it's here.xml" "$files/a\"b.xml" "$files/sub dir/inner.xml"

# complete LINE: completes at the end of LINE, as typed, with the words as
# bash hands them to the function ('=' a word of its own, a word opened by
# a quote up to the end); prints the candidates one a line, then the
# options that the function asked for.
cat >"$prefix/complete.sh" <<'EOF'
source "$1" && source "$2" || exit 1
compopt() { printf "compopt"; printf " %s" "$@"; printf "\n"; } >>"$HOME/.compopt"
line=$3 quoted=""
if [[ $line == *"'"* ]]; then quoted="'${line#*"'"}" line=${line%%"'"*}; fi
COMP_WORDBREAKS=${WORDBREAKS-$COMP_WORDBREAKS}
if [[ $COMP_WORDBREAKS == *=* ]]; then line=${line//=/ = }; fi
read -ra COMP_WORDS <<<"$line"
if [[ -n $quoted ]]; then
  COMP_WORDS+=("$quoted")
elif [[ $line == *[[:space:]=] ]]; then
  COMP_WORDS+=("")
fi
COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) COMP_LINE=$3 COMP_POINT=${#3}
_quorvane_config
printf "%s\n" "${COMPREPLY[@]}"
cat "$HOME/.compopt" 2>/dev/null
EOF
complete_line() {
  rm -f "$files/.compopt"
  (cd "$files" && HOME=$files bash --norc --noprofile "$prefix/complete.sh" \
    "$library" "$installed_completion" "$1")
}

# Each case: the line, then after '|' the candidates and the options asked
# for, separated by ';'.
cases=(
  "quorvane-config sh|show"
  "quorvane-config --store /tmp/s.json ch|check"
  "quorvane-config import --d|--dry-run"
  "quorvane-config set max_d|max_disk_cache_size_mb=;compopt -o nospace"
  "quorvane-config set enabled=o|on;off"
  "quorvane-config show --format=e|env"
  "quorvane-config show --format |text;env"
  # After a comma: the protocols not given yet, after those that were.
  "quorvane-config set protocols=http,f|http,ftp"
  "quorvane-config set protocols=ftp,|ftp,http;ftp,cifs;ftp,mapi"
  "quorvane-config set protocols=http,mapi,|http,mapi,cifs;http,mapi,ftp"
  "quorvane-config set --de|--default"
  "quorvane-config set --default data|database_path"
  "quorvane-config get data|database_path"
  "quorvane-config help te|temp-import"
  # File names with spaces and quotes come whole, for readline to quote.
  "quorvane-config check m|my conf.xml;compopt -o filenames"
  "quorvane-config check 'my c|my conf.xml;compopt -o filenames"
  "quorvane-config import --dry-run it|it's here.xml;compopt -o filenames"
  "quorvane-config temp-import a|a\"b.xml;compopt -o filenames"
  "quorvane-config export --into s|sub dir;compopt -o filenames"
  "quorvane-config --module 'sub dir/|sub dir/inner.xml;compopt -o filenames"
  "quorvane-config set database_path=m|my conf.xml;compopt -o filenames"
  # A leading ~ stays as typed.
  "quorvane-config check ~/my|~/my conf.xml;compopt -o filenames"
  "quorvane-config --store ~/s|~/sub dir;compopt -o filenames"
)
for case in "${cases[@]}"; do
  got=$(complete_line "${case%%|*}" | paste -sd ';')
  [[ $got == "${case#*|}" ]] || fail "completing '${case%%|*}' gave '$got', not '${case#*|}'"
done
# Where '=' does not break words, the candidates replace the whole word.
(
  export WORDBREAKS=$' \t\n"\'><;|&(:'
  for case in "quorvane-config set enabled=o|enabled=on;enabled=off" \
              "quorvane-config set protocols=cifs,m|protocols=cifs,mapi" \
              "quorvane-config show --format=t|--format=text" \
              "quorvane-config set database_path=m|database_path=my conf.xml;compopt -o filenames"; do
    got=$(complete_line "${case%%|*}" | paste -sd ';')
    [[ $got == "${case#*|}" ]] || fail "completing '${case%%|*}' without '=' breaking words gave '$got'"
  done
  exit "$failures"
) || failures=$((failures + 1))
# set --default offers database_path and the keys that the store of the line
# holds none of its own of, as the tool lists them.
"$tool" --store "$prefix/defaults.json" set max_disk_cache_size_mb=5 protocols=http >/dev/null 2>&1
got=$(PATH=$(dirname "$tool"):$PATH complete_line \
  "quorvane-config --store $prefix/defaults.json set --default " | paste -sd ';')
[[ $got == "database_path;enabled;components" ]] ||
  fail "completing set --default on a store with two keys gave '$got'"
all=$(complete_line "quorvane-config ")
[[ $(sort <<<"$all") == "$(sort <<<"$commands")" ]] ||
  fail "the completion's commands '$all' are not those of --help: $commands"

if ((failures)); then exit 1; fi
echo "man page and completion: ok"
