#!/usr/bin/env python3
"""Makes damaged document files from a real saved one by changing what its root dictionary
says about its generation, with Python's plistlib only (no code shared with the program).

    version_change_tool.py IN OUT VERSION [--older-arrays]
        copies the document file IN to OUT with its `appversion` set to VERSION; with
        --older-arrays it also gains the older generations' `dataArray` and `catArray` keys
        (empty arrays), as a file of an older generation holds them.

The archive stays a valid keyed archive: the new version is a new integer object, the arrays
are new array objects of an array class. Exit status 0 on success, 1 otherwise.
"""
import plistlib
import sys


def main(argv):
    if len(argv) not in (4, 5) or (len(argv) == 5 and argv[4] != "--older-arrays"):
        print(__doc__, file=sys.stderr)
        return 1
    source, target, version = argv[1], argv[2], int(argv[3])
    older_arrays = len(argv) == 5
    with open(source, "rb") as f:
        top = plistlib.load(f)
    objects = top["$objects"]
    root = objects[top["$top"]["root"].data]
    keys = [objects[uid.data] for uid in root["NS.keys"]]
    values = root["NS.objects"]

    def add(obj):
        objects.append(obj)
        return plistlib.UID(len(objects) - 1)

    values[keys.index("appversion")] = add(version)
    if older_arrays:
        array_class = add({"$classname": "NSMutableArray", "$classes": ["NSMutableArray", "NSArray", "NSObject"]})
        for key in ("dataArray", "catArray"):
            root["NS.keys"].append(add(key))
            values.append(add({"NS.objects": [], "$class": array_class}))
    with open(target, "wb") as f:
        plistlib.dump(top, f, fmt=plistlib.FMT_BINARY, sort_keys=False)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
