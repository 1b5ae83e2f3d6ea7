#!/usr/bin/env python3
"""The module in check mode and for real over a table of parameter values.

Each row starts from a fresh store made by the tool, runs the module in check
mode, then for real, and asserts: check mode leaves the store (for an
export_file row, the file) byte-identical; both runs fail, or neither, and
those of the rows in FAILING; `changed` of both equals "the store's (the
file's) bytes differ" after the real run; and both give the same diff, which
for an export_file row patch(1) applies to the file as it was to give the
file as it is. A row that says what it expects is also held to that: whether
both runs fail, whether both report a change, and values that the store
holds after the real run.

    check_mode_table.py TOOL MODULE_FILE EXAMPLES_DIR
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile

TOOL, MODULE, EXAMPLES = sys.argv[1:4]

HOST_FILE = """<quorvane_configuration>
    <partial_configuration>1</partial_configuration>
    <wan_optimization>
        <support_cifs>1</support_cifs>
        <max_disk_cache_size_mb>4096</max_disk_cache_size_mb>
    </wan_optimization>
</quorvane_configuration>
"""

DEFAULTS_FILE = """<quorvane_configuration>
    <partial_configuration>1</partial_configuration>
    <wan_optimization><enabled>1</enabled></wan_optimization>
</quorvane_configuration>
"""

# Every key stored, so that an import changes the store only through values.
ALL_STORED = ["enabled=1", "protocols=15", "max_disk_cache_size_mb=1024",
              "database_path=/srv/wan.db"]

# Read otherwise than written, without a warning of the module: a cache size
# with a unit and a misspelt tag.
QUIET_FILE = """<quorvane_configuration>
    <partial_configuration>1</partial_configuration>
    <wan_optimization>
        <max_disk_cache_size_mb>2GB</max_disk_cache_size_mb>
        <suport_cifs>1</suport_cifs>
    </wan_optimization>
</quorvane_configuration>
"""

# The configuration module beside the tool, as a host installs them.
MODULE_BESIDE_TOOL = os.path.join(os.path.dirname(os.path.abspath(TOOL)), "libmavrelon.so")

# What a row expects of both runs: both fail, neither fails and both report
# no change, or neither fails and both report a change, with these values
# stored after the real run.
FAILS = {"failed": True, "changed": False}
SAME = {"failed": False, "changed": False}


# An export_file row that writes the file.
WRITES = {"failed": False, "changed": True}


def changes(**stored):
    return {"failed": False, "changed": True, "stored": stored}


# (name, the store's set-up as set arguments, bytes to write as the store,
# or None for no store, params[, what the row expects])
ROWS = [
    ("protocols none on a fresh store", None, {"protocols": ["none"]}, changes(protocols=0)),
    ("protocols [] on a fresh store", None, {"protocols": []}, changes(protocols=0)),
    ("protocols [] when stored as 9", ["protocols=9"], {"protocols": []}, changes(protocols=0)),
    ("protocols all on a fresh store", None, {"protocols": ["all"]}),
    ("protocols all when stored as 0", ["protocols=0"], {"protocols": ["all"]}),
    ("protocols all when stored as 15", ["protocols=15"], {"protocols": ["all"]}),
    ("protocols by name", ["protocols=15"], {"protocols": ["http", "FTP"]}),
    ("protocols as a number", ["protocols=9"], {"protocols": ["9"]}),
    ("protocols unknown name", ["protocols=15"], {"protocols": ["gopher"]}),
    ("protocols out of range", ["protocols=15"], {"protocols": ["16"]}),
    ("cache size the same", ["max_disk_cache_size_mb=200"], {"max_disk_cache_size_mb": 200}),
    ("cache size changed", ["max_disk_cache_size_mb=200"], {"max_disk_cache_size_mb": 300}),
    ("cache size largest", None, {"max_disk_cache_size_mb": 2147483647}),
    ("cache size negative", None, {"max_disk_cache_size_mb": -5}),
    ("cache size past what an import reads", None, {"max_disk_cache_size_mb": 3000000000}),
    ("enabled off", None, {"enabled": False}),
    ("enabled on when stored on", ["enabled=1"], {"enabled": True}),
    ("empty path over a stored one", ["database_path=/srv/a.db"], {"database_path": ""}),
    ("the same path", ["database_path=/srv/a.db"], {"database_path": "/srv/a.db"}, SAME),
    ("path back to the default", ["database_path=/srv/a.db"], {"default": ["database_path"]}),
    ("path default when it is one", None, {"default": ["database_path"]}),
    ("a stored key the host keeps", ["enabled=0"], {"default": ["enabled"]}),
    ("several keys, one bad", ["enabled=1"], {"enabled": False, "max_disk_cache_size_mb": -1}),
    # Value warnings are the tool's exit 3: imported, not failed.
    ("import with warnings", ALL_STORED, {"import_file": "bad_values.xml"},
     changes(enabled=0, max_disk_cache_size_mb=2048)),
    ("import of a file that does not load", ALL_STORED, {"import_file": "broken.xml"}),
    ("import of a missing file", ALL_STORED, {"import_file": "missing.xml"}),
    ("import that changes values", ALL_STORED, {"import_file": "host.xml"}),
    ("import of what the store holds",
     ["enabled=1", "protocols=2", "max_disk_cache_size_mb=4096", "database_path=/srv/wan.db"],
     {"import_file": "host.xml"}),
    # The import stores every key: the host's defaults become stored values.
    ("import over the host's defaults", None, {"import_file": "host.xml"}),
    ("import of the defaults' values over them", None, {"import_file": "defaults.xml"}),
    ("import of a file without a section", None, {"import_file": "no_section.xml"}, SAME),
    # A store that cannot be read fails every task on it.
    ("set on a store that is not JSON", b"{ not json", {"enabled": False}, FAILS),
    ("import into a store that is not JSON", b"{ not json", {"import_file": "host.xml"}, FAILS),
    ("set on a store of the wrong form", b'{"wan_acceleration": {"enabled": "on"}}',
     {"max_disk_cache_size_mb": 5}, FAILS),
    # module_path is the module that the tool loads.
    ("import through a missing module", ALL_STORED,
     {"import_file": "host.xml", "module_path": "missing/libmavrelon.so"}, FAILS),
    ("import through the module named", ALL_STORED,
     {"import_file": "host.xml", "module_path": MODULE_BESIDE_TOOL},
     changes(max_disk_cache_size_mb=4096)),
    ("import of a file with findings", ALL_STORED, {"import_file": "quiet.xml"}),
    ("strict import of a file with findings", ALL_STORED,
     {"import_file": "quiet.xml", "strict": True}, FAILS),
    ("strict import with warnings", ALL_STORED, {"import_file": "bad_values.xml", "strict": True},
     FAILS),
    ("strict import of a clean file", ALL_STORED, {"import_file": "host.xml", "strict": True}),
    ("strict import over the host's defaults", None, {"import_file": "host.xml", "strict": True}),
    # export_file changes the file only where its bytes change.
    ("export into a file with another section", ALL_STORED, {"export_file": "host.xml"}, WRITES),
    ("export into a file with two sections", ALL_STORED, {"export_file": "two_sections.xml"},
     WRITES),
    ("export into no file", ALL_STORED, {"export_file": "new.xml"}, WRITES),
    ("export of what the file holds", ALL_STORED, {"export_file": "exported.xml"}, SAME),
    ("export over a file that does not load", ALL_STORED, {"export_file": "broken.xml"}, FAILS),
    ("export with settings to set", ALL_STORED,
     {"export_file": "host.xml", "enabled": False}, FAILS),
]

# The rows whose runs must fail, in check mode as for real: these, and those
# that expect to.
FAILING = {
    "protocols unknown name", "protocols out of range", "cache size negative",
    "cache size past what an import reads", "a stored key the host keeps",
    "several keys, one bad", "import of a file that does not load", "import of a missing file",
} | {row[0] for row in ROWS if len(row) > 3 and row[3] is FAILS}


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return None


def snapshot(work):
    """Every file of the row's folder, the module's arguments aside, and its
    bytes: check mode leaves no backup, lock or log behind either."""
    files = {}
    for folder, _, names in os.walk(work):
        for name in names:
            path = os.path.join(folder, name)
            if name != "args.json":
                files[os.path.relpath(path, work)] = read(path)
    return files


def tool(work, *arguments):
    return subprocess.run([TOOL, "--store", os.path.join(work, "store.json"),
                           "--log", os.path.join(work, "log")] + list(arguments),
                          check=True, capture_output=True).stdout


def unmet(expected, checked, real, work):
    """What of the row's expectation the two runs do not meet."""
    problems = []
    for mode, result in (("check", checked), ("real", real)):
        for key in ("failed", "changed"):
            if bool(result.get(key)) != expected[key]:
                problems.append("%s mode says %s=%s, the row expects %s (%s)" % (
                    mode, key, result.get(key), expected[key], result.get("msg")))
    if expected.get("stored"):
        shown = json.loads(tool(work, "show", "--json"))
        for key, value in sorted(expected["stored"].items()):
            if shown.get(key) != value:
                problems.append("the store holds %s=%r, the row expects %r" % (
                    key, shown.get(key), value))
    return problems


def unpatched(before, diff, after, work):
    """Whether patch(1) turns before into after by diff."""
    copy, patch = os.path.join(work, "patched"), os.path.join(work, "diff")
    with open(copy, "wb") as f:
        f.write(before or b"")
    with open(patch, "w") as f:
        f.write(diff or "")
    done = subprocess.run(["patch", "--quiet", "--force", "--batch", copy, patch],
                          capture_output=True, text=True)
    if done.returncode != 0 or read(copy) != (after or b""):
        return ["patch of the diff does not give the file: %s %r" % (done.stdout, diff)]
    return []


def run_module(work, params, check_mode):
    args = dict(params, executable=TOOL, store=os.path.join(work, "store.json"),
                log=os.path.join(work, "log"))
    for key in ("import_file", "export_file", "module_path"):
        if key in args:
            args[key] = os.path.join(work, args[key])
    path = os.path.join(work, "args.json")
    with open(path, "w") as f:
        json.dump({"ANSIBLE_MODULE_ARGS": dict(args, _ansible_check_mode=check_mode,
                                               _ansible_diff=True)}, f)
    done = subprocess.run([sys.executable, MODULE, path], capture_output=True, text=True,
                          env=dict(os.environ, HOME=work))
    try:
        return json.loads(done.stdout)
    except ValueError:
        raise AssertionError("the module printed no JSON: %r %r" % (done.stdout, done.stderr))


def main():
    failures = []
    for name, setup, params, *expected in ROWS:
        work = tempfile.mkdtemp()
        try:
            shutil.copy(os.path.join(EXAMPLES, "wan_optimization_bad_values.xml"),
                        os.path.join(work, "bad_values.xml"))
            with open(os.path.join(work, "host.xml"), "w") as f:
                f.write(HOST_FILE)
            with open(os.path.join(work, "quiet.xml"), "w") as f:
                f.write(QUIET_FILE)
            with open(os.path.join(work, "defaults.xml"), "w") as f:
                f.write(DEFAULTS_FILE)
            with open(os.path.join(work, "no_section.xml"), "w") as f:
                f.write("<quorvane_configuration><proxy/></quorvane_configuration>\n")
            with open(os.path.join(work, "broken.xml"), "w") as f:
                f.write(HOST_FILE[:-30])
            with open(os.path.join(work, "two_sections.xml"), "w") as f:
                f.write(HOST_FILE.replace("</quorvane_configuration>",
                                          "<wan_optimization/></quorvane_configuration>"))
            if isinstance(setup, bytes):
                with open(os.path.join(work, "store.json"), "wb") as f:
                    f.write(setup)
            elif setup:
                tool(work, "set", *setup)
            if "export_file" in params:
                shutil.copy(os.path.join(work, "host.xml"), os.path.join(work, "exported.xml"))
                tool(work, "export", "--replace", os.path.join(work, "exported.xml"))
            # What the row changes: the store, or the file it exports into.
            store = os.path.join(work, params.get("export_file", "store.json"))
            before = read(store)
            files = snapshot(work)
            checked = run_module(work, params, True)
            problems = []
            if read(store) != before:
                problems.append("check mode changed " + os.path.basename(store))
            elif snapshot(work) != files:
                problems.append("check mode wrote beside the store: %s" % sorted(
                    set(snapshot(work).items()) ^ set(files.items())))
            real = run_module(work, params, False)
            differs = read(store) != before
            if bool(checked.get("failed")) != bool(real.get("failed")):
                problems.append("failed: check %s, real %s (%s / %s)" % (
                    checked.get("failed"), real.get("failed"), checked.get("msg"), real.get("msg")))
            if bool(real.get("failed")) != (name in FAILING):
                problems.append("failed=%s, expected %s (%s)" % (
                    bool(real.get("failed")), name in FAILING, real.get("msg")))
            if not real.get("failed") and checked.get("diff") != real.get("diff"):
                problems.append("check mode's diff %r, the real run's %r" % (
                    checked.get("diff"), real.get("diff")))
            for mode, result in (("check", checked), ("real", real)):
                if bool(result.get("changed")) != differs:
                    problems.append("%s mode says changed=%s, the store's bytes %s" % (
                        mode, result.get("changed"), "differ" if differs else "do not differ"))
                diff = result.get("diff") or {}
                for line in (diff.get("before") or "").splitlines():
                    key = line.split(":")[0]
                    if not any(c["key"] == key for c in result.get("changes") or []):
                        problems.append("%s mode's diff lists %s, which does not change" % (mode, key))
            diff = real.get("diff") or {}
            if differs and not real.get("failed") and not (diff.get("after") or diff.get("prepared")):
                problems.append("the store changed but the diff is empty")
            if "export_file" in params and not real.get("failed"):
                problems += unpatched(before, diff.get("prepared"), read(store), work)
            if expected:
                problems += unmet(expected[0], checked, real, work)
            print("%-40s changed=%-5s failed=%-5s %s" % (
                name, real.get("changed"), bool(real.get("failed")), "FAIL" if problems else "ok"))
            failures += ["%s: %s" % (name, p) for p in problems]
        finally:
            shutil.rmtree(work)
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
