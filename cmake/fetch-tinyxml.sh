#!/bin/sh
# Fetches Debian's tinyxml source package and unpacks it, patches applied.
#
#   fetch-tinyxml.sh DIR [VERSION]
#
# apt runs on a configuration of its own under DIR/apt: the source entries
# (deb-src) of the Debian suites that the machine installs from, its own index
# lists and cache. The machine's apt configuration is read, never changed.
# The unpacked tree ends up in DIR/src. Any failure ends the script non-zero.
set -eu

dir=$1
version=${2:-}
apt=$dir/apt

rm -rf "$apt" "$dir/download" "$dir/src"
mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/cache/archives/partial" \
         "$dir/download"
: >"$apt/sources.list"

eval "$(apt-config shell list Dir::Etc::sourcelist/f parts Dir::Etc::sourceparts/d)"
# Stop here, not at a glob in the wrong folder, should apt-config name none.
list=${list:?apt-config names no Dir::Etc::sourcelist}
parts=${parts:?apt-config names no Dir::Etc::sourceparts}

# deb822 stanzas: a "deb" entry of a Debian archive becomes a "deb-src" one,
# with everything else (URIs, suites, components, keys) kept.
for f in "$parts"*.sources; do
  [ -f "$f" ] || continue
  awk '
    function flush() {
      if (n > 0 && types ~ /(^|[ \t])deb([ \t]|$)/ && uris ~ /debian/ && enabled !~ /^[ \t]*no/) {
        for (i = 1; i <= n; i++) print lines[i]
        print ""
      }
      n = 0; types = ""; uris = ""; enabled = ""
    }
    /^#/ { next }
    /^[ \t]*$/ { flush(); next }
    {
      line = $0
      if (tolower($0) ~ /^types:/) { types = substr($0, 7); line = "Types: deb-src" }
      else if (tolower($0) ~ /^uris:/) uris = substr($0, 6)
      else if (tolower($0) ~ /^enabled:/) enabled = substr($0, 9)
      lines[++n] = line
    }
    END { flush() }
  ' "$f" >>"$apt/sources.list.d/debian-src.sources"
done

# One-line entries.
for f in "$list" "$parts"*.list; do
  [ -f "$f" ] || continue
  sed -n 's/^[ \t]*deb[ \t]\(.*debian.*\)$/deb-src \1/p' "$f" >>"$apt/sources.list.d/debian-src.list"
done

if ! grep -qs . "$apt/sources.list.d/debian-src.sources" "$apt/sources.list.d/debian-src.list"; then
  echo "fetch-tinyxml: the machine's apt configuration names no Debian archive" >&2
  exit 1
fi

cat >"$apt/apt.conf" <<CONF
Dir::Etc::SourceList "$apt/sources.list";
Dir::Etc::SourceParts "$apt/sources.list.d";
Dir::State::Lists "$apt/lists";
Dir::Cache "$apt/cache";
APT::Sandbox::User "$(id -un)";
Acquire::Languages "none";
CONF
export APT_CONFIG="$apt/apt.conf"

# An update that cannot reach every index is a failure, not a warning.
apt-get -q -o APT::Update::Error-Mode=any update
cd "$dir/download"
if [ -n "$version" ] && apt-get -q --download-only source "tinyxml=$version"; then
  :
else
  [ -z "$version" ] || echo "fetch-tinyxml: tinyxml $version is gone from the archive; taking the newest" >&2
  apt-get -q --download-only source tinyxml
fi
dsc=$(ls tinyxml_*.dsc)
dpkg-source -x "$dsc" "$dir/src"
