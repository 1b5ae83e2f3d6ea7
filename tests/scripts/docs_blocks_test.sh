#!/usr/bin/env bash
# scripts/test-docs.sh on documents of its own: which blocks it finds and
# skips, that a mark it cannot place or a block left open is an error, and,
# run, that each block starts from a fresh copy of the tree without a build
# folder, that what a block puts in /opt stays in its own namespace (as
# root), and that a failing block fails the leg and is named.
#
#   docs_blocks_test.sh PATH-TO-scripts/test-docs.sh
set -euo pipefail
leg=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cat >"$work/doc.md" <<'EOF'
# A document

```sh
true
```

```cmake
not a shell block
```
<!-- docs-test: skip: needs what this machine lacks -->
```sh
false
```
    indented, not a block
```bash
echo bash too
```
EOF
listed=$("$leg" --list "$work/doc.md")
want=$(printf '%s\n' "$work/doc.md:3	run" \
  "$work/doc.md:11	skip: needs what this machine lacks" "$work/doc.md:15	run")
[ "$listed" = "$want" ] || fail "listed:"$'\n'"$listed"$'\n'"wanted:"$'\n'"$want"

# Without arguments, the documents whose commands a reader runs: the
# README, docs/ and the Ansible module's README.
listed=$("$leg" --list)
for doc in README.md docs/getting-started.md docs/command-line.md contrib/ansible/README.md; do
  grep -q "^$doc:[0-9]*	run\$" <<<"$listed" || fail "no block of $doc runs by default:"$'\n'"$listed"
done

# Documents the leg must refuse, not run in part.
declare -A refused=(
  [stray]=$'<!-- docs-test: skip: why -->\n\n```sh\ntrue\n```\n'
  [last]=$'```sh\ntrue\n```\n<!-- docs-test: skip: why -->\n'
  [misspelt]=$'<!-- docs-test: skipped because -->\n```sh\ntrue\n```\n'
  [open]=$'```sh\ntrue\n'
  [none]=$'# no block\n'
)
for name in "${!refused[@]}"; do
  printf '%s' "${refused[$name]}" >"$work/$name.md"
  if "$leg" --list "$work/$name.md" >"$work/out" 2>&1; then
    fail "a document with a $name mark or block was taken: $(cat "$work/out")"
  fi
done

probe=/opt/docs-test-probe-$$
[ ! -e "$probe" ] || fail "$probe is there before the run"
cat >"$work/run.md" <<EOF
\`\`\`sh
test -f CMakeLists.txt && test -x scripts/test-docs.sh
test ! -e build
mkdir build && touch build/left-by-a-block
\`\`\`

\`\`\`sh
test ! -e build/left-by-a-block
touch $probe
\`\`\`
EOF
"$leg" "$work/run.md" >"$work/out" 2>&1 || fail "the fresh copies failed: $(cat "$work/out")"
if [ "$(id -u)" -eq 0 ] && unshare --mount true 2>/dev/null; then
  [ ! -e "$probe" ] || { rm -f "$probe"; fail "a block's file in /opt outlived it"; }
fi
rm -f "$probe"

cat >"$work/bad.md" <<'EOF'
```sh
true
```

```sh
echo the output
false
echo not reached
```
EOF
if "$leg" "$work/bad.md" >"$work/out" 2>&1; then fail "a failing block passed"; fi
grep -q "the block at $work/bad.md:5 failed" "$work/out" || fail "not named: $(cat "$work/out")"
grep -q '| the output' "$work/out" || fail "its output is not shown: $(cat "$work/out")"
if grep -q '| not reached' "$work/out"; then fail "the block went on after a failure"; fi
echo "test-docs.sh runs each sh block in a fresh tree and fails when one fails"
