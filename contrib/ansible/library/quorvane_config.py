#!/usr/bin/python3
# An Ansible module for the WAN-optimization settings of the quorvane endpoint
# client. It drives quorvane-config on the managed machine through its JSON
# output, so that it never reads the store or the file on its own terms.

DOCUMENTATION = r"""
module: quorvane_config
short_description: WAN-optimization settings of the quorvane endpoint client
description:
  - Ensures stored WAN-optimization settings, or imports a host configuration
    file, through C(quorvane-config). Check mode and C(--diff) come from the
    tool's dry run; a second run with the same arguments reports no change.
options:
  enabled: {type: bool, description: WAN acceleration on or off.}
  protocols:
    type: list
    elements: str
    description: The protocols to accelerate, from http, cifs, mapi, ftp; [] for none.
  max_disk_cache_size_mb: {type: int, description: Largest size of the disk cache.}
  database_path:
    type: str
    description: Path of the cache database; an empty text stores none (the host's default).
  import_file:
    type: path
    description: A host configuration file whose wan_optimization section is imported.
  executable: {type: path, default: quorvane-config, description: The tool to run.}
  store: {type: path, description: The settings store (the tool's --store).}
  log: {type: path, description: The log file (the tool's --log).}
  module_path: {type: path, description: The configuration module (the tool's --module).}
"""

import json

from ansible.module_utils.basic import AnsibleModule

KEYS = ("enabled", "protocols", "max_disk_cache_size_mb", "database_path")
BITS = {"http": 1, "cifs": 2, "mapi": 4, "ftp": 8}


def run_tool(module, arguments):
    p = module.params
    command = [p["executable"]]
    for option, name in (("--store", "store"), ("--log", "log"), ("--module", "module_path")):
        if p[name]:
            command += [option, p[name]]
    command += arguments + ["--json"]
    rc, out, err = module.run_command(command)
    try:
        result = json.loads(out)
    except ValueError:
        module.fail_json(msg=err.strip() or "quorvane-config gave no JSON", rc=rc,
                         stdout=out, stderr=err, cmd=command)
    if rc not in (0, 3):
        messages = result.get("errors") or [err.strip()]
        module.fail_json(msg="; ".join(messages), rc=rc, result=result, stderr=err, cmd=command)
    return result


def settings_text(settings):
    return "".join("%s: %s\n" % (key, json.dumps(settings.get(key))) for key in KEYS)


def wanted_settings(module):
    p = module.params
    wanted = {}
    if p["enabled"] is not None:
        wanted["enabled"] = 1 if p["enabled"] else 0
    if p["protocols"] is not None:
        mask = 0
        for name in p["protocols"]:
            if name.lower() not in BITS:
                # The tool says what it takes; let it refuse the value.
                return wanted, ["protocols=" + ",".join(p["protocols"])]
            mask |= BITS[name.lower()]
        wanted["protocols"] = mask
    if p["max_disk_cache_size_mb"] is not None:
        wanted["max_disk_cache_size_mb"] = p["max_disk_cache_size_mb"]
    if p["database_path"] is not None:
        wanted["database_path"] = p["database_path"] or None
    return wanted, []


def assignment(key, value):
    if value is None:
        return key + "="
    if key == "protocols":
        return key + "=" + str(value)
    return "%s=%s" % (key, value)


def ensure_settings(module):
    wanted, refused = wanted_settings(module)
    if refused:
        run_tool(module, ["set"] + refused)  # fails with the tool's message
    current = run_tool(module, ["show"])
    before = {key: current.get(key) for key in KEYS}
    if "database_path" in wanted and "database_path" in current.get("defaults", []):
        before["database_path"] = None
    after = dict(before, **wanted)
    changed = after != before
    result = {"changed": changed, "settings": after,
              "diff": {"before": settings_text(before), "after": settings_text(after)}}
    if changed and not module.check_mode:
        applied = run_tool(module, ["set"] + [assignment(k, v) for k, v in wanted.items()])
        result["settings"] = applied.get("settings", after)
    return result


def import_file(module):
    path = module.params["import_file"]
    dry = run_tool(module, ["import", "--dry-run", path])
    changes = dry.get("changes") or []
    before = {c["key"]: c["old"] for c in changes}
    after = {c["key"]: c["new"] for c in changes}
    result = {"changed": bool(changes), "changes": changes,
              "findings": dry.get("findings", []), "warnings_logged": dry.get("warnings", []),
              "diff": {"before": settings_text(before), "after": settings_text(after)}}
    for finding in dry.get("findings", []):
        module.warn("%s:%s: %s" % (path, finding.get("line"), finding["message"]))
    if changes and not module.check_mode:
        done = run_tool(module, ["import", path])
        result["settings"] = done.get("settings")
    return result


def main():
    module = AnsibleModule(
        argument_spec=dict(
            enabled=dict(type="bool"),
            protocols=dict(type="list", elements="str"),
            max_disk_cache_size_mb=dict(type="int"),
            database_path=dict(type="str"),
            import_file=dict(type="path"),
            executable=dict(type="path", default="quorvane-config"),
            store=dict(type="path"),
            log=dict(type="path"),
            module_path=dict(type="path"),
        ),
        mutually_exclusive=[["import_file", k] for k in KEYS],
        required_one_of=[["import_file"] + list(KEYS)],
        supports_check_mode=True,
    )
    if module.params["import_file"]:
        module.exit_json(**import_file(module))
    module.exit_json(**ensure_settings(module))


if __name__ == "__main__":
    main()
