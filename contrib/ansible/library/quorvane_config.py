#!/usr/bin/python
# -*- coding: utf-8 -*-
# An Ansible module for the WAN-optimization settings of the quorvane endpoint
# client. It drives quorvane-config on the managed machine through its JSON
# output, so that it never reads the store or the file on its own terms: the
# tool parses the values, applies the module's rules and says what changed.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
module: quorvane_config
short_description: WAN-optimization settings of the quorvane endpoint client
description:
  - Ensures stored WAN-optimization settings, imports a host configuration
    file, or ensures that a host configuration file holds the stored settings,
    through C(quorvane-config) on the managed machine.
  - The tool checks every value; a value it refuses fails the task in check
    mode exactly as in a real run.
  - In check mode only the tool's dry runs are called (C(set --dry-run),
    C(import --dry-run), C(export --replace --dry-run)), which write nothing.
  - C(changed) is what the tool reports it changed (or, in check mode, would
    change); a second run with the same arguments reports no change.
author:
  - mavrelon developers (@mavrelon)
version_added: "1.0.0"
options:
  enabled:
    type: bool
    description: WAN acceleration on or off.
  protocols:
    type: list
    elements: str
    description:
      - The protocols to accelerate, names from C(http), C(cifs), C(mapi),
        C(ftp), or one of C(none), C(all), or a number 0..15, as the tool's
        C(set protocols=) takes them.
      - An empty list stores none.
  max_disk_cache_size_mb:
    type: int
    description: Largest size of the disk cache, 0..2147483647.
  database_path:
    type: str
    description:
      - Path of the cache database. An empty text stores an empty path; use
        O(default=[database_path]) for the host's default.
  default:
    type: list
    elements: str
    choices: [enabled, protocols, max_disk_cache_size_mb, database_path]
    description:
      - Keys to return to the host's default (the tool's C(set --default)).
        The host library can drop a stored C(database_path); the other keys
        it keeps once stored, and the task then fails.
  import_file:
    type: path
    description: A host configuration file whose wan_optimization section is imported.
  export_file:
    type: path
    description:
      - A host configuration file that is to hold exactly one wan_optimization
        section, with the stored settings, and everything else it holds as
        the module's export writes it (the tool's C(export --replace)).
      - C(changed) only when the file's bytes change; the diff is the tool's
        unified diff of the file against what the export would save (its
        C(export --replace --dry-run)). A file that the export refuses to save
        over fails the task, in check mode as in a real run.
  strict:
    type: bool
    default: false
    description:
      - With O(import_file), fail the task, in check mode as in a real run, when
        the tool's C(check) has findings for the file (a value read otherwise
        than written, an element no rule reads); nothing is imported (the
        tool's C(import --strict)).
      - Without it such findings are warnings of the task.
  executable:
    type: path
    default: quorvane-config
    description: The tool to run.
  store:
    type: path
    description: The settings store (the tool's C(--store)).
  log:
    type: path
    description: The log file (the tool's C(--log)).
  module_path:
    type: path
    description: The configuration module (the tool's C(--module)).
attributes:
  check_mode:
    support: full
  diff_mode:
    support: full
"""

EXAMPLES = r"""
- name: Accelerate HTTP and FTP with a 512 MB cache
  quorvane_config:
    enabled: true
    protocols: [http, ftp]
    max_disk_cache_size_mb: 512

- name: Give the cache database back to the host's default
  quorvane_config:
    default: [database_path]

- name: Import the section of a host configuration file
  quorvane_config:
    import_file: /etc/quorvane/site.xml
  register: imported

- name: Import a file only when the module reads it exactly as written
  quorvane_config:
    import_file: /etc/quorvane/site.xml
    strict: true

- name: Keep the stored settings in the host's configuration file
  quorvane_config:
    export_file: /etc/quorvane/host.xml
  diff: true

- name: Work on another store, with the diff of what would change
  quorvane_config:
    store: /srv/quorvane/settings.json
    protocols: all
  check_mode: true
  diff: true
"""

RETURN = r"""
settings:
  description:
    - The stored settings after the run (in check mode, as the dry run says
      they would be). C(database_path) is the host's default when none is stored.
  returned: success
  type: dict
  sample: {enabled: 1, protocols: 9, max_disk_cache_size_mb: 512, database_path: /srv/wan.db}
changes:
  description:
    - One entry for each setting that changed (or would). C(old_default) and
      C(new_default) are given for settings and tell whether the value is the
      host's default.
  returned: success
  type: list
  elements: dict
  sample: [{key: protocols, old: 15, new: 9}]
findings:
  description:
    - Import only, from the tool's dry run; what the module would read
      otherwise than the file says, C({line, column, kind, path, value, message}).
  returned: when import_file is given
  type: list
  elements: dict
  sample: [{line: 4, column: 9, kind: flag_not_boolean, path: null, value: "yes", message: "..."}]
warnings_logged:
  description: Import only; the value warnings that the import logged, C({path, value, message}).
  returned: when import_file is given
  type: list
  elements: dict
  sample: []
diff:
  description:
    - "C(before) and C(after): one line C(key: value) for each setting that
      changes, and nothing for the others, in the same order; a value that is
      the host's default is marked C((host default)). Check mode gives the
      same diff as the real run."
    - "With O(export_file), C(prepared) instead: the tool's unified diff of
      the file against what the export saves, empty when its bytes stay."
  returned: success
  type: dict
  sample: {before: "protocols: http, cifs, mapi, ftp (15)\n", after: "protocols: http, ftp (9)\n"}
removed_sections:
  description: Export only; how many wan_optimization sections the file held.
  returned: when export_file is given
  type: int
  sample: 1
"""

import json
import os
import shutil
import tempfile

from ansible.module_utils.basic import AnsibleModule

KEYS = ("enabled", "protocols", "max_disk_cache_size_mb", "database_path")


def run_tool(module, arguments, accept=(0, 3), store=None):
    p = module.params
    command = [p["executable"]]
    places = {"store": store or p["store"], "log": p["log"], "module_path": p["module_path"]}
    for option, name in (("--store", "store"), ("--log", "log"), ("--module", "module_path")):
        if places[name]:
            command += [option, places[name]]
    command += arguments + ["--json"]
    rc, out, err = module.run_command(command)
    try:
        result = json.loads(out)
    except ValueError:
        module.fail_json(msg=err.strip() or "quorvane-config gave no JSON", rc=rc,
                         stdout=out, stderr=err, cmd=command)
    if rc not in accept:
        messages = result.get("errors") or [err.strip()]
        module.fail_json(msg="; ".join(messages), rc=rc, result=result, stderr=err, cmd=command)
    return result


PROTOCOL_BITS = (("http", 1), ("cifs", 2), ("mapi", 4), ("ftp", 8))


def protocols_text(value):
    """The protocols by name, as the tool's dry runs show them: http, ftp (9)."""
    names = [name for name, bit in PROTOCOL_BITS if value & bit]
    if value & ~15:
        names.append("other bits %d" % (value & ~15))
    return "%s (%d)" % (", ".join(names) or "none", value)


def diff_of(changes):
    def text(change, side):
        if change["key"] == "protocols" and isinstance(change[side], int):
            value = protocols_text(change[side])
        else:
            value = json.dumps(change[side])
        if change.get(side + "_default"):
            value += " (host default)"
        return "%s: %s\n" % (change["key"], value)

    return {"before": "".join(text(c, "old") for c in changes),
            "after": "".join(text(c, "new") for c in changes)}


def set_arguments(module):
    p = module.params
    arguments = []
    for key in p["default"] or []:
        arguments += ["--default", key]
    if p["enabled"] is not None:
        arguments.append("enabled=%d" % (1 if p["enabled"] else 0))
    if p["protocols"] is not None:
        arguments.append("protocols=" + (",".join(p["protocols"]) or "none"))
    if p["max_disk_cache_size_mb"] is not None:
        arguments.append("max_disk_cache_size_mb=%d" % p["max_disk_cache_size_mb"])
    if p["database_path"] is not None:
        arguments.append("database_path=" + p["database_path"])
    return arguments


def host_defaults(module):
    """The values that the host gives for keys it holds none of, as show
    gives them for a store that does not exist yet."""
    folder = tempfile.mkdtemp()
    try:
        return run_tool(module, ["show"], accept=(0,), store=os.path.join(folder, "none.json"))
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def ensure_settings(module):
    dry_run = ["--dry-run"] if module.check_mode else []
    done = run_tool(module, ["set"] + dry_run + set_arguments(module), accept=(0,))
    changes = done.get("changes") or []
    # A dry run cannot ask the host what a key given back to its default will
    # read as; the set itself reads it back.
    if any(c.get("new_default") and c.get("new") is None for c in changes):
        defaults = host_defaults(module)
        for change in changes:
            if change.get("new_default") and change.get("new") is None:
                change["new"] = defaults.get(change["key"])
    return {"changed": bool(done.get("changed")), "settings": done.get("settings"),
            "changes": changes, "diff": diff_of(changes)}


def stored_changes(before, after):
    """{key, old, new, old_default, new_default} for each key of show's
    objects whose value or default status differs."""
    changes = []
    for key in KEYS + ("components",):
        old_default = key in (before.get("defaults") or [])
        new_default = key in (after.get("defaults") or [])
        if before.get(key) != after.get(key) or old_default != new_default:
            changes.append({"key": key, "old": before.get(key), "new": after.get(key),
                            "old_default": old_default, "new_default": new_default})
    return changes


def refuse(module, result, path):
    if result.get("errors"):
        module.fail_json(msg="; ".join(result["errors"]), findings=result.get("findings") or [],
                         import_file=path)


def import_file(module):
    path = module.params["import_file"]
    strict = ["--strict"] if module.params["strict"] else []
    # The dry run is the one call of check mode; in a real run it refuses a
    # file with findings under strict before anything is written.
    dry = run_tool(module, ["import", "--dry-run"] + strict + [path])
    refuse(module, dry, path)
    result = {"findings": dry.get("findings") or [],
              "warnings_logged": dry.get("warnings") or []}
    for finding in result["findings"]:
        module.warn("%s:%s: %s" % (path, finding.get("line"), finding["message"]))
    before = run_tool(module, ["show"], accept=(0,))
    if module.check_mode:
        # What show would give afterwards: the dry run's values, and an
        # import that stores a record stores all four settings, so a key that
        # was the host's default becomes a stored value even where the value
        # stays the same.
        defaults = set(before.get("defaults") or []) & set(KEYS)
        stores_defaults = dry.get("would_store") is not None and bool(defaults)
        after = dict(before)
        after.update((key, (dry.get("settings") or {}).get(key, before.get(key))) for key in KEYS)
        if dry.get("would_store") is not None:
            after["defaults"] = [k for k in before.get("defaults") or [] if k not in KEYS]
        changes = stored_changes(before, after)
        result.update(changed=bool(dry.get("would_change")) or stores_defaults,
                      changes=changes, settings=dry.get("settings"), diff=diff_of(changes))
        return result
    done = run_tool(module, ["import"] + strict + [path])
    refuse(module, done, path)
    after = run_tool(module, ["show"], accept=(0,))
    # Taken from the store as the tool shows it before and after: a default
    # that the import stores with the same value changes the store although
    # no setting changes.
    changes = stored_changes(before, after)
    result.update(changed=bool(done.get("changed")) or bool(changes), changes=changes,
                  settings=done.get("settings"), diff=diff_of(changes),
                  warnings_logged=done.get("warnings") or [])
    return result


def export_file(module):
    path = module.params["export_file"]
    # The dry run is the one call of check mode; in a real run it shows the
    # diff and refuses, as the export would, before anything is written.
    dry = run_tool(module, ["export", "--replace", "--dry-run", path], accept=(0,))
    result = {"changed": bool(dry.get("would_change")), "diff": {"prepared": dry.get("diff") or ""},
              "removed_sections": dry.get("removed_sections") or 0}
    if module.check_mode:
        return result
    done = run_tool(module, ["export", "--replace", path], accept=(0,))
    result.update(changed=bool(done.get("changed")))
    return result


def main():
    module = AnsibleModule(
        argument_spec=dict(
            enabled=dict(type="bool"),
            protocols=dict(type="list", elements="str"),
            max_disk_cache_size_mb=dict(type="int"),
            database_path=dict(type="str"),
            default=dict(type="list", elements="str", choices=list(KEYS)),
            import_file=dict(type="path"),
            export_file=dict(type="path"),
            strict=dict(type="bool", default=False),
            executable=dict(type="path", default="quorvane-config"),
            store=dict(type="path"),
            log=dict(type="path"),
            module_path=dict(type="path"),
        ),
        mutually_exclusive=[[f, k] for f in ("import_file", "export_file")
                            for k in KEYS + ("default", "import_file") if f != k],
        required_one_of=[["import_file", "export_file", "default"] + list(KEYS)],
        supports_check_mode=True,
    )
    if module.params["import_file"]:
        module.exit_json(**import_file(module))
    if module.params["export_file"]:
        module.exit_json(**export_file(module))
    module.exit_json(**ensure_settings(module))


if __name__ == "__main__":
    main()
