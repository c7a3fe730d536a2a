#!/usr/bin/env python3
"""An independent keyed-archive writer and reader, built only on Python's plistlib.

    keyed_archive_tool.py write OUT   writes a sample archive to OUT and prints the
                                      canonical dump of the object graph it holds
    keyed_archive_tool.py read IN     walks the archive IN and prints its root's dump

The canonical dump is JSON; the C++ tests produce the same form from a Value, so the two
sides can be compared without either trusting the other's decoder.
"""
import json
import plistlib
import struct
import sys
from datetime import datetime, timezone

REFERENCE = datetime(2001, 1, 1, tzinfo=timezone.utc)


def hexbits(d):
    return struct.pack(">d", d).hex()


class Real(float):
    pass


class Date:
    def __init__(self, seconds):
        self.seconds = seconds


class Rect:
    def __init__(self, x, y, w, h):
        self.v = (x, y, w, h)


class Opaque:
    """An object of a class the reader does not know; fields hold plain values or Refs."""

    def __init__(self, classname, classes, fields):
        self.classname, self.classes, self.fields = classname, classes, fields


class Ref:
    def __init__(self, target):
        self.target = target


def dump(v):
    if v is None:
        return None
    if isinstance(v, bool):
        return {"bool": v}
    if isinstance(v, Real):
        return {"real": hexbits(v)}
    if isinstance(v, int):
        return {"int": str(v)}
    if isinstance(v, float):
        return {"real": hexbits(v)}
    if isinstance(v, str):
        return {"str": v}
    if isinstance(v, bytes):
        return {"data": v.hex()}
    if isinstance(v, Date):
        return {"date": hexbits(v.seconds)}
    if isinstance(v, Rect):
        return {"rect": [hexbits(float(x)) for x in v.v]}
    if isinstance(v, list):
        return {"array": [dump(x) for x in v]}
    if isinstance(v, dict):
        return {"dict": [[k, dump(x)] for k, x in v.items()]}
    if isinstance(v, Opaque):
        return {"object": v.classname, "fields": [[k, dump_node(n)] for k, n in v.fields]}
    raise TypeError(type(v))


def dump_node(n):
    if isinstance(n, Ref):
        return {"ref": dump(n.target)}
    if isinstance(n, list):
        return {"nodes": [dump_node(x) for x in n]}
    if isinstance(n, dict):
        return {"entries": [[k, dump_node(x)] for k, x in n.items()]}
    return dump(n)


# ------------------------------------------------------------------ writing

class Writer:
    def __init__(self):
        self.objects = ["$null"]
        self.ids = {}
        self.classes = {}

    def add(self, obj):
        self.objects.append(obj)
        return len(self.objects) - 1

    def cls(self, name, chain):
        if name not in self.classes:
            self.classes[name] = self.add({"$classname": name, "$classes": chain})
        return plistlib.UID(self.classes[name])

    def encode(self, v):
        if v is None:
            return plistlib.UID(0)
        key = id(v)
        if isinstance(v, (list, dict, Opaque)) and key in self.ids:
            return plistlib.UID(self.ids[key])
        if isinstance(v, (bool, int, float, str, bytes)) and not isinstance(v, Date):
            return plistlib.UID(self.add(float(v) if isinstance(v, Real) else v))
        if isinstance(v, Date):
            slot = self.add(None)
            self.objects[slot] = {"NS.time": v.seconds, "$class": self.cls("NSDate", ["NSDate", "NSObject"])}
            return plistlib.UID(slot)
        if isinstance(v, Rect):
            slot = self.add(None)
            text = "{{%s, %s}, {%s, %s}}" % tuple(("%r" % x).rstrip("0").rstrip(".") for x in v.v)
            self.objects[slot] = {"NS.special": 3, "NS.rectval": text,
                                  "$class": self.cls("NSValue", ["NSValue", "NSObject"])}
            return plistlib.UID(slot)
        slot = self.add(None)
        self.ids[key] = slot
        if isinstance(v, list):
            self.objects[slot] = {"NS.objects": [self.encode(x) for x in v],
                                  "$class": self.cls("NSArray", ["NSArray", "NSObject"])}
        elif isinstance(v, dict):
            keys = [self.encode(k) for k in v.keys()]
            vals = [self.encode(x) for x in v.values()]
            self.objects[slot] = {"NS.keys": keys, "NS.objects": vals,
                                  "$class": self.cls("NSMutableDictionary",
                                                     ["NSMutableDictionary", "NSDictionary", "NSObject"])}
        elif isinstance(v, Opaque):
            fields = {k: self.encode_node(n) for k, n in v.fields}
            fields["$class"] = self.cls(v.classname, v.classes)
            self.objects[slot] = fields
        else:
            raise TypeError(type(v))
        return plistlib.UID(slot)

    def encode_node(self, n):
        if isinstance(n, Ref):
            return self.encode(n.target)
        if isinstance(n, list):
            return [self.encode_node(x) for x in n]
        if isinstance(n, dict):
            return {k: self.encode_node(x) for k, x in n.items()}
        return n

    def archive(self, root):
        top = self.encode(root)
        return {"$version": 100000, "$archiver": "NSKeyedArchiver",
                "$top": {"root": top}, "$objects": self.objects}


def sample():
    shared = {"cat_category": "Bank", "cat_uniqueID": 7,
              "cat_backColor": {"r": Real(0.25), "g": Real(0.5), "b": Real(1.0), "a": Real(1.0)}}
    # A string object in its mutable form, as some writers produce it.
    colour = Opaque("NSColor", ["NSColor", "NSObject"],
                    [("NSColorSpace", 1), ("NSRGB", b"0.5 0.25 1\x00"),
                     ("NSCustom", Ref("named")), ("NSList", [Ref(12), 3])])
    return {
        "docVersion": 40300,
        "platform": "OSX",
        "negative": -5,
        "big": 2**63 + 5,
        "ratio": Real(0.1),
        "flag": True,
        "off": False,
        "blob": bytes(range(256)) * 3,
        "empty": b"",
        "emptyText": "",
        "unicode": "P\u00e4ssw\u00f6rd \u20ac \U0001F511",
        "when": Date(123456789.25),
        "frame": Rect(10.5, 20.0, 820.0, 460.0),
        "records": [
            {"name": "First", "categoryID": 7, "usageCount": 0, "creationDate": Date(-1.5)},
            {"name": "Second", "categoryID": 7, "note": "line1\nline2"},
        ],
        "categories": [shared, shared],
        "nested": [[[], {}], [1, [2, [3]]]],
        "foreign": colour,
    }


# ------------------------------------------------------------------ reading

class Reader:
    def __init__(self, archive):
        if archive.get("$archiver") != "NSKeyedArchiver":
            raise ValueError("not a keyed archive")
        self.objects = archive["$objects"]
        self.top = archive["$top"]
        self.cache = {}

    def obj(self, uid):
        if not isinstance(uid, plistlib.UID):
            raise ValueError("expected a UID, got %r" % (uid,))
        n = uid.data
        if n == 0:
            return None
        if n in self.cache:
            return self.cache[n]
        raw = self.objects[n]
        if isinstance(raw, dict) and "$class" in raw:
            cls = self.objects[raw["$class"].data]
            name = cls["$classname"]
            if name in ("NSMutableDictionary", "NSDictionary"):
                out = {}
                self.cache[n] = out
                for k, v in zip(raw["NS.keys"], raw["NS.objects"]):
                    out[self.obj(k)] = self.obj(v)
            elif name in ("NSMutableArray", "NSArray"):
                out = []
                self.cache[n] = out
                out.extend(self.obj(v) for v in raw["NS.objects"])
            elif name in ("NSMutableString", "NSString"):
                out = raw["NS.string"]
            elif name in ("NSMutableData", "NSData"):
                out = raw["NS.data"]
            elif name == "NSDate":
                out = Date(float(raw["NS.time"]))
            elif name == "NSValue" and raw.get("NS.special") == 3:
                text = raw["NS.rectval"].replace("{", "").replace("}", "")
                out = Rect(*[float(x) for x in text.split(",")])
            else:
                out = Opaque(name, cls.get("$classes", [name]),
                             [(k, self.node(v)) for k, v in raw.items() if k != "$class"])
            self.cache[n] = out
            return out
        if isinstance(raw, float):
            return Real(raw)
        if isinstance(raw, datetime):
            return Date((raw.replace(tzinfo=timezone.utc) - REFERENCE).total_seconds())
        return raw

    def node(self, v):
        if isinstance(v, plistlib.UID):
            return Ref(self.obj(v))
        if isinstance(v, list):
            return [self.node(x) for x in v]
        if isinstance(v, dict):
            return {k: self.node(x) for k, x in v.items()}
        if isinstance(v, float):
            return Real(v)
        return v

    def root(self):
        return self.obj(self.top["root"])


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("write", "read"):
        print(__doc__, file=sys.stderr)
        return 2
    if sys.argv[1] == "write":
        root = sample()
        with open(sys.argv[2], "wb") as f:
            plistlib.dump(Writer().archive(root), f, fmt=plistlib.FMT_BINARY, sort_keys=False)
        print(json.dumps(dump(root)))
    else:
        with open(sys.argv[2], "rb") as f:
            archive = plistlib.load(f)
        print(json.dumps(dump(Reader(archive).root())))
    return 0


if __name__ == "__main__":
    sys.exit(main())
