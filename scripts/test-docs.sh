#!/usr/bin/env bash
# The documents' command blocks, run as written: every ```sh block of
# README.md, docs/*.md and contrib/ansible/README.md, one after the other,
# each in a fresh copy of the tree (the files that a clone holds, with this
# work tree's edits, and no build folder), from the copy's top folder, by
# bash -e. A block that fails fails the leg.
#
# A block that cannot run here says why on the line right before its fence:
#
#   <!-- docs-test: skip: WHY -->
#
# The blocks run in a mount namespace of their own with a private /opt, so
# that what they install there (the README installs into /opt/mavrelon)
# leaves the machine as it was.
#
#   scripts/test-docs.sh                   # run them
#   scripts/test-docs.sh --list [FILE...]  # name each block, run none
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

list=0
if [ "${1:-}" = --list ]; then
  list=1
  shift
fi
if (($#)); then docs=("$@"); else docs=(README.md docs/*.md contrib/ansible/README.md); fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/blocks"

# extract FILE FIRST: writes each sh block of FILE to $work/blocks/N.sh,
# numbered from FIRST + 1, and prints "N<TAB>LINE<TAB>WHY-SKIPPED" for each.
# A skip mark that no fence follows, or a fence left open, is an error.
extract() {
  awk -v out="$work/blocks" -v n="$2" -v doc="$1" '
    function fail(message) { print doc ":" NR ": " message > "/dev/stderr"; bad = 1; exit 1 }
    inside && /^```[ \t]*$/ { inside = 0; close(file); next }
    inside { print > file; next }
    /^```(sh|bash)[ \t]*$/ {
      file = out "/" ++n ".sh"
      printf "" > file
      printf "%d\t%d\t%s\n", n, NR, why
      inside = 1; marked = 0; why = ""
      next
    }
    marked { fail("a docs-test mark that no ```sh fence follows") }
    /^<!-- docs-test: skip: .+ -->[ \t]*$/ {
      why = $0
      sub(/^<!-- docs-test: skip: /, "", why)
      sub(/ -->[ \t]*$/, "", why)
      marked = 1
      next
    }
    /^<!-- *docs-test/ { fail("not a docs-test mark: <!-- docs-test: skip: WHY -->") }
    END {
      if (bad) exit 1
      if (inside) fail("a ```sh block that does not end")
      if (marked) fail("a docs-test mark that no ```sh fence follows")
    }
  ' "$1"
}

declare -a numbers lines reasons files
count=0
for doc in "${docs[@]}"; do
  table=$(extract "$doc" "$count")
  while IFS=$'\t' read -r n line why; do
    [ -n "$n" ] || continue
    numbers+=("$n")
    lines+=("$line")
    reasons+=("$why")
    files+=("$doc")
    count=$n
  done <<<"$table"
done
((count > 0)) || { echo "test-docs: no sh block in ${docs[*]}" >&2; exit 1; }

if ((list)); then
  for i in "${!numbers[@]}"; do
    if [ -n "${reasons[$i]}" ]; then state="skip: ${reasons[$i]}"; else state=run; fi
    printf '%s:%s\t%s\n' "${files[$i]}" "${lines[$i]}" "$state"
  done
  exit 0
fi

# A fresh copy of the tree in $1: what git would check out, with the work
# tree's edits and new files that it does not ignore.
copy_tree() {
  mkdir -p "$1"
  git -C "$root" ls-files -z --cached --others --exclude-standard |
    (cd "$root" && tar --null -T - --ignore-failed-read -cf - 2>/dev/null) | tar -C "$1" -xf -
}

isolate=()
if [ "$(id -u)" -eq 0 ] && unshare --mount true 2>/dev/null; then
  isolate=(unshare --mount --propagation private sh -c 'mount -t tmpfs tmpfs /opt && exec "$@"' sh)
else
  echo "test-docs: not root, or no mount namespace: the blocks see the machine's own /opt" >&2
fi

status=0
for i in "${!numbers[@]}"; do
  place="${files[$i]}:${lines[$i]}"
  if [ -n "${reasons[$i]}" ]; then
    echo "-- $place skipped: ${reasons[$i]}"
    continue
  fi
  tree=$work/tree
  rm -rf "$tree"
  copy_tree "$tree"
  start=$SECONDS
  if (cd "$tree" && "${isolate[@]}" bash -e -o pipefail "$work/blocks/${numbers[$i]}.sh") \
       >"$work/log" 2>&1; then
    echo "-- $place passed ($((SECONDS - start)) s)"
  else
    echo "test-docs: the block at $place failed ($((SECONDS - start)) s):" >&2
    sed 's/^/  /' "$work/blocks/${numbers[$i]}.sh" >&2
    echo "  its last output:" >&2
    tail -n 30 "$work/log" | sed 's/^/  | /' >&2
    status=1
  fi
  rm -rf "$tree"
done
((status == 0)) && echo "every sh block of ${docs[*]} that runs here ran"
exit "$status"
