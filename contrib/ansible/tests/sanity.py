#!/usr/bin/env python3
"""The offline checks of Ansible's sanity test, on the module.

ansible-test runs each sanity test in a virtual environment that it fills
from the network; here none can be made. So this runs the same checks
without it, with the interpreter that Ansible itself uses:

- ansible-test's own code-smell scripts that need no extra packages, on the
  module laid out as in a collection (they decide by the path);
- the part of validate-modules that needs no extra packages: the argument
  spec as validate-modules reads it (its own module_args) against
  DOCUMENTATION, the three blocks parsing as YAML, author and the RETURN
  fields documented with description, returned and type;
- ansible-doc, as its sanity test runs it, text and JSON.

    sanity.py MODULE_FILE
"""

import ast
import json
import os
import shutil
import subprocess
import sys
import tempfile

import ansible_test
import yaml

SANITY = os.path.join(os.path.dirname(ansible_test.__file__), "_util", "controller", "sanity")
CODE_SMELL = [
    "future-import-boilerplate", "metaclass-boilerplate", "shebang", "line-endings", "no-assert",
    "no-smart-quotes", "no-basestring", "no-dict-iteritems", "no-dict-iterkeys",
    "no-dict-itervalues", "no-get-exception", "no-unicode-literals", "replace-urlopen",
    "use-compat-six", "use-argspec-type-path", "no-main-display", "no-illegal-filenames",
]
RELATIVE = "plugins/modules/quorvane_config.py"


def blocks(path):
    """DOCUMENTATION, EXAMPLES and RETURN, read as validate-modules does:
    from the module's syntax tree, without running it."""
    found = {}
    with open(path) as f:
        tree = ast.parse(f.read(), path)
    for node in tree.body:
        if isinstance(node, ast.Assign) and isinstance(node.value, ast.Constant):
            for target in node.targets:
                if isinstance(target, ast.Name):
                    found[target.id] = node.value.value
    return found


def check_documentation(root, path, problems):
    texts = blocks(path)
    docs = {}
    for name in ("DOCUMENTATION", "EXAMPLES", "RETURN"):
        if name not in texts:
            problems.append("missing %s" % name)
            continue
        try:
            docs[name] = yaml.safe_load(texts[name])
        except yaml.YAMLError as error:
            problems.append("%s is not valid YAML: %s" % (name, error))
    documentation = docs.get("DOCUMENTATION") or {}
    for field in ("module", "short_description", "description", "author", "options"):
        if not documentation.get(field):
            problems.append("DOCUMENTATION has no %s" % field)
    if not isinstance(docs.get("EXAMPLES"), list) or not docs["EXAMPLES"]:
        problems.append("EXAMPLES holds no task")
    for name, field in (docs.get("RETURN") or {}).items():
        for key in ("description", "returned", "type"):
            if key not in field:
                problems.append("RETURN %s has no %s" % (name, key))

    sys.path.insert(0, os.path.join(SANITY, "validate-modules"))
    from validate_modules.module_args import get_py_argument_spec  # noqa: E402

    # As validate-modules runs it for a module of its own tree: by name, from
    # a lib folder on the import path, with AnsibleModule stubbed out.
    lib = os.path.join(root, "lib")
    os.makedirs(lib)
    shutil.copy(path, lib)
    here = os.getcwd()
    os.chdir(root)
    sys.path.insert(0, lib)
    try:
        spec, _ = get_py_argument_spec(os.path.join("lib", os.path.basename(path)), None)
    finally:
        os.chdir(here)
    options = documentation.get("options") or {}
    for name in sorted(set(spec) | set(options)):
        if name not in options:
            problems.append("option %s is in the argument spec but not documented" % name)
            continue
        if name not in spec:
            problems.append("option %s is documented but not in the argument spec" % name)
            continue
        for key in ("type", "elements", "default", "choices"):
            if spec[name].get(key) != options[name].get(key):
                problems.append("option %s: %s is %r in argument_spec, %r in DOCUMENTATION" % (
                    name, key, spec[name].get(key), options[name].get(key)))
    return docs


def check_returned_fields(path, docs, problems):
    """Every key that the module hands exit_json is documented in RETURN."""
    with open(path) as f:
        source = f.read()
    documented = set(docs.get("RETURN") or {}) | {"changed"}
    returned = set()
    for node in ast.walk(ast.parse(source)):
        if isinstance(node, ast.Dict):
            keys = [k.value for k in node.keys if isinstance(k, ast.Constant)]
            if "changed" in keys:
                returned.update(keys)
        if isinstance(node, ast.Call) and getattr(node.func, "attr", None) == "update":
            returned.update(k.arg for k in node.keywords)
    for key in sorted(returned - documented):
        problems.append("the module returns %s, which RETURN does not document" % key)


def main():
    module = os.path.abspath(sys.argv[1])
    problems = []
    root = tempfile.mkdtemp()
    try:
        collection = os.path.join(root, "ansible_collections", "mavrelon", "quorvane")
        os.makedirs(os.path.join(collection, "plugins", "modules"))
        shutil.copy(module, os.path.join(collection, RELATIVE))
        for test in CODE_SMELL:
            script = os.path.join(SANITY, "code-smell", test + ".py")
            done = subprocess.run([sys.executable, script, RELATIVE], cwd=collection,
                                  capture_output=True, text=True)
            output = (done.stdout + done.stderr).strip()
            if done.returncode != 0 or output:
                problems.append("%s: %s" % (test, output or "exit %d" % done.returncode))
        placed = os.path.join(collection, RELATIVE)
        docs = check_documentation(root, placed, problems)
        check_returned_fields(placed, docs, problems)

        environment = dict(os.environ, ANSIBLE_LIBRARY=os.path.dirname(module),
                           ANSIBLE_NOCOLOR="1")
        for arguments in (["-t", "module"], ["-t", "module", "--json"]):
            done = subprocess.run(["ansible-doc"] + arguments + ["quorvane_config"],
                                  env=environment, capture_output=True, text=True)
            if done.returncode != 0 or done.stderr.strip():
                problems.append("ansible-doc %s: %s" % (" ".join(arguments), done.stderr.strip()))
            elif "--json" in arguments:
                doc = json.loads(done.stdout)["quorvane_config"]
                for part in ("doc", "examples", "return"):
                    if not doc.get(part):
                        problems.append("ansible-doc --json shows no %s" % part)
            else:
                for heading in ("EXAMPLES:", "RETURN VALUES:", "AUTHOR:"):
                    if heading not in done.stdout:
                        problems.append("ansible-doc shows no %s" % heading)
    finally:
        shutil.rmtree(root)
    for problem in problems:
        print("quorvane_config.py: " + problem, file=sys.stderr)
    print("sanity: %d code-smell checks, documentation against the argument spec, ansible-doc: %s"
          % (len(CODE_SMELL), "FAILED" if problems else "clean"))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
