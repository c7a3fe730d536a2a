#!/usr/bin/env python3
"""Property-list interop helper for the tests: an independent reader and writer (plistlib).

  plist_interop.py sample OUT   write the fixed sample below as a binary plist to OUT
  plist_interop.py wide OUT N   write a binary plist of N distinct integers (wide references)
  plist_interop.py dump IN      load IN (binary or XML) and print it as canonical JSON

Canonical JSON: every value is {"t": tag, "v": payload}. Integers and UIDs are decimal strings,
reals the hex of their IEEE bits, dates microseconds since 2001-01-01 as a string, strings the
hex of their UTF-8, data hex. Dictionaries are [key-hex, value] pairs in file order. A container
met again (the same object, as plistlib shares what the file shares) is {"t": "ref", "v": k},
k counting containers in the order they are first met.
"""

import datetime
import json
import plistlib
import struct
import sys

EPOCH = datetime.datetime(2001, 1, 1)


def sample():
    shared = ["shared", 1]
    inner = {"k": "v"}
    return {
        "ints": [0, 1, 255, 256, 65535, 65536, 2**31 - 1, 2**31, -2**31, 2**32 - 1, 2**32,
                 2**63 - 1, -2**63, -1, 2**63, 2**64 - 1],
        "reals": [0.0, -0.0, 1.5, -2.25, 1e300, 0.1],
        "bools": [True, False],
        "ascii": "hello",
        "latin": "d\u00e9j\u00e0 vu",
        "astral": "smile \U0001F600!",
        "empty string": "",
        "data": b"\x00\x01\xfe\xff",
        "empty data": b"",
        "date": datetime.datetime(2020, 5, 17, 12, 34, 56, 500000),
        "old date": datetime.datetime(1900, 1, 1),
        "uids": [plistlib.UID(0), plistlib.UID(255), plistlib.UID(256), plistlib.UID(70000),
                 plistlib.UID(2**33)],
        "nested": {"list": [[1, [2, [3]]], {"a": {"b": {}}}], "empty list": []},
        "shared twice": [shared, shared, inner, inner],
        "many strings": ["s%d" % i for i in range(300)],
    }


def canonical(value, seen):
    if isinstance(value, bool):
        return {"t": "bool", "v": value}
    if isinstance(value, plistlib.UID):
        return {"t": "uid", "v": str(value.data)}
    if isinstance(value, int):
        return {"t": "int", "v": str(value)}
    if isinstance(value, float):
        return {"t": "real", "v": struct.pack(">d", value).hex()}
    if isinstance(value, str):
        return {"t": "str", "v": value.encode("utf-8", "surrogatepass").hex()}
    if isinstance(value, (bytes, bytearray)):
        return {"t": "data", "v": bytes(value).hex()}
    if isinstance(value, datetime.datetime):
        micros = (value - EPOCH) // datetime.timedelta(microseconds=1)
        return {"t": "date", "v": str(micros)}
    if isinstance(value, (list, dict)):
        if id(value) in seen:
            return {"t": "ref", "v": seen[id(value)]}
        seen[id(value)] = len(seen)
        if isinstance(value, list):
            return {"t": "array", "v": [canonical(item, seen) for item in value]}
        return {"t": "dict", "v": [[key.encode("utf-8", "surrogatepass").hex(), canonical(item, seen)]
                                   for key, item in value.items()]}
    raise TypeError("unexpected value %r" % (value,))


def main(argv):
    if len(argv) == 3 and argv[1] == "sample":
        with open(argv[2], "wb") as f:
            plistlib.dump(sample(), f, fmt=plistlib.FMT_BINARY, sort_keys=False)
        return 0
    if len(argv) == 4 and argv[1] == "wide":
        with open(argv[2], "wb") as f:
            plistlib.dump(list(range(int(argv[3]))), f, fmt=plistlib.FMT_BINARY)
        return 0
    if len(argv) == 3 and argv[1] == "dump":
        with open(argv[2], "rb") as f:
            value = plistlib.load(f)
        json.dump(canonical(value, {}), sys.stdout, separators=(",", ":"))
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
