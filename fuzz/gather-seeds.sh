#!/usr/bin/env bash
# Gathers seeds for a fuzz target from the XML files that the machine's
# installed packages ship (/usr/share, /usr/lib, /etc): real documents of many
# shapes that nobody wrote for these tests. A file is taken when it is a
# regular file of 1 to max_bytes bytes whose name ends in an XML extension and
# whose first byte after a byte-order mark and white space is '<'. Each seed is
# the prefix (the target's mode bytes) followed by the file. The files are
# taken in the order of their paths, up to count.
#
#   gather-seeds.sh OUT_DIR PREFIX_HEX [COUNT] [MAX_BYTES]
#   gather-seeds.sh build/fuzz/seeds/export 080f 3000 32766
#
# Prints how many seeds it gathered.
set -euo pipefail
export LC_ALL=C
out=$1
prefix=$2
count=${3:-3000}
max_bytes=${4:-32766}

mkdir -p "$out"
find "$out" -maxdepth 1 -type f -name 'seed-*' -delete
prefix_bytes=$(printf '%s' "$prefix" | sed 's/../\\x&/g')

taken=0
while IFS= read -r -d '' file; do
  # Its first 256 bytes, without a byte-order mark and white space.
  start=
  IFS= read -r -d '' -n 256 start <"$file" || true
  start=${start#$'\xEF\xBB\xBF'}
  start=${start#"${start%%[![:space:]]*}"}
  [[ $start == '<'* ]] || continue
  name=${file//[^A-Za-z0-9._-]/_}
  ((${#name} <= 120)) || name=${name: -120}
  { printf '%b' "$prefix_bytes"; cat -- "$file"; } >"$out/seed-$taken-$name"
  taken=$((taken + 1))
  [ "$taken" -lt "$count" ] || break
done < <(find /usr/share /usr/lib /etc -xdev -type f -size -$((max_bytes + 1))c -size +0c \
           \( -name '*.xml' -o -name '*.xsd' -o -name '*.xsl' -o -name '*.xslt' -o -name '*.svg' \
              -o -name '*.ui' -o -name '*.policy' -o -name '*.xbel' -o -name '*.rng' \
              -o -name '*.glade' -o -name '*.plist' -o -name '*.conf' -o -name '*.xhtml' \) \
           -print0 2>/dev/null | sort -z)
echo "$taken"
