#!/usr/bin/env python3
"""Checks that no #include in src/ runs against the layer order

    platform <- toolkit <- document <- transfer, shell <- app

A layer includes only itself and the layers to its left: platform nothing else, toolkit
only platform, document only toolkit and platform, transfer and shell only document,
toolkit and platform (and not each other), app anything.

    check_layers.py [SRC_DIR]      (default: the src/ folder beside this script's folder)

Prints every offending include as FILE:LINE with what it includes, and every folder of
SRC_DIR that is no known layer; exits 1 when there is any, 0 when the order holds.

An include belongs to a layer by the first folder of its path ("document/model/record.h");
a path relative to the including file ("../shell/x.h", "termination_signals.h") is resolved
first. Includes that name no file under SRC_DIR (Qt, the standard library, generated
"ui_*.h" and "*.moc") are not checked.
"""
import os
import re
import sys

ALLOWED = {
    "platform": {"platform"},
    "toolkit": {"platform", "toolkit"},
    "document": {"platform", "toolkit", "document"},
    "transfer": {"platform", "toolkit", "document", "transfer"},
    "shell": {"platform", "toolkit", "document", "shell"},
    "app": {"platform", "toolkit", "document", "transfer", "shell", "app"},
}
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc")
INCLUDE = re.compile(r'^\s*#\s*include\s*(["<])([^">]+)[">]')


def included_layer(src, including_dir, name, quoted):
    """The layer of an included path, or None when it names nothing under src."""
    if quoted:
        beside = os.path.normpath(os.path.join(including_dir, name))
        if os.path.isfile(beside) and beside.startswith(src + os.sep):
            return os.path.relpath(beside, src).split(os.sep)[0]
    first = os.path.normpath(name).split(os.sep)[0]
    if first in ALLOWED and os.path.isfile(os.path.join(src, name)):
        return first
    if first in ALLOWED and quoted:
        # A path into a layer that names no file yet still states a dependency.
        return first
    return None


def offences(src):
    shown = os.path.dirname(src)  # paths are printed from the folder holding src
    found = []
    for entry in sorted(os.listdir(src)):
        path = os.path.join(src, entry)
        if os.path.isdir(path) and entry not in ALLOWED:
            found.append(f"{os.path.relpath(path, shown)}: a folder that is no layer (known: {', '.join(ALLOWED)})")
    for layer in sorted(ALLOWED):
        root = os.path.join(src, layer)
        for folder, dirs, files in os.walk(root):
            dirs.sort()
            for file in sorted(files):
                if not file.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(folder, file)
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        target = included_layer(src, folder, match.group(2), match.group(1) == '"')
                        if target is not None and target not in ALLOWED[layer]:
                            allowed = ", ".join(sorted(ALLOWED[layer] - {layer})) or "nothing of the others"
                            found.append(f"{os.path.relpath(path, shown)}:{number}: {layer} includes "
                                         f"{match.group(2)} ({target}); {layer} may include {allowed}")
    return found


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    src = os.path.abspath(argv[1] if len(argv) > 1 else os.path.join(here, "..", "src"))
    if not os.path.isdir(src):
        print(f"{src}: no such folder", file=sys.stderr)
        return 2
    found = offences(src)
    for offence in found:
        print(offence)
    if found:
        print(f"{len(found)} offence(s) against the layer order "
              "platform <- toolkit <- document <- transfer/shell <- app")
        return 1
    print("the layer order holds")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
