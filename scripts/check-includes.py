#!/usr/bin/env python3
"""Every quoted #include of src/, tarnexa/ and tools/ against the layer table
of src/README.md: a layer includes its own headers, those of the layers it
uses and of the platform layer only port/port.h; no include climbs with "..".
The include roots of the build refuse the same, but only for what a compiler
looks up through them: an include relative to the including file passes them."""
import pathlib
import re
import sys

root = pathlib.Path(__file__).resolve().parent.parent
table = re.findall(r"^\| `(\w+)/` \|.*\| ([\w, ]+) \|$", (root / "src/README.md").read_text(), re.M)
uses = {layer: {u.strip() for u in used.split(",")} - {"nothing"} for layer, used in table}
if not uses:
    sys.exit("check-includes: no layer table in src/README.md")
extra = {"host": {"tarnexa.h"}, "import": {"mavrelon.h"}, "export": {"mavrelon.h"}}


def allowed(place, header, source):
    """place: a layer's name, "tarnexa" or "tools"."""
    first = header.split("/")[0]
    if place in uses:
        if first == place or header in extra.get(place, ()):
            return True
        return first in uses[place] and (first != "port" or header == "port/port.h")
    if header == "port/port.h" or header in ("tarnexa.h", "tarnexa_admin.h"):
        return True
    if place == "tarnexa":
        return first == "tarnexa"
    # The command-line host: its own headers, the loader and the section's rules.
    tool = source.relative_to(root).parts[:2]
    return first in ("config_file", "section_rules", "text") or (root.joinpath(*tool) / header).is_file()


failures = []
for folder in ("src", "tarnexa", "tools"):
    for source in sorted((root / folder).rglob("*")):
        if source.suffix not in (".h", ".cc"):
            continue
        place = source.relative_to(root).parts[1] if folder == "src" else folder
        for number, line in enumerate(source.read_text().splitlines(), 1):
            match = re.match(r'\s*#\s*include\s*"([^"]+)"', line)
            if match is None:
                continue
            header = match.group(1)
            if ".." in pathlib.PurePosixPath(header).parts or not allowed(place, header, source):
                failures.append(f"{source.relative_to(root)}:{number}: {place} may not include \"{header}\"")
print("\n".join(failures) if failures else "includes: every include of src, tarnexa and tools keeps the layer table")
sys.exit(1 if failures else 0)
