#!/usr/bin/env python3
"""An independent writer of the older document generations (format versions below 30000),
built from the format's facts alone: Python's plistlib for the keyed archives (through
keyed_archive_tool.py beside this file) and the openssl command for Blowfish-CBC.

    older_kymo_tool.py write FILE PASSWORD VERSION [--records N]
        writes a sample document of that version to FILE and prints, as JSON, what an
        unlock with PASSWORD must give (below). --records writes N plain records instead
        of the sample (for benchmarks); nothing is printed then.

Every field is one Blowfish-CBC message (PKCS#5 padding) from the IV 5c91e3a07b2d48f6 under
the password's Mac OS Roman bytes cut to 16 or filled up with zero bytes. Text is Mac OS
Roman, integers little-endian (4 or 8 bytes), colours keyed archives of NSColor, dates text.

The JSON: {"categories": [{"title", "uniqueID", "back", "text", "count"}],
"records": [{"category", "name", "account", "note", "password", "url", "email", "userID",
"creationDate", "modificationDate", "usageCount"}]}. Colours are [r, g, b, a]; a date is
seconds since 2001-01-01 UTC, null when the record has none, "now" when the generation has
no date (the unlock gives the current time).

The openssl program is taken from $KEYMORA_OPENSSL when set.
"""
import json
import os
import plistlib
import struct
import subprocess
import sys
from datetime import datetime, timedelta, timezone

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from keyed_archive_tool import Opaque, Real, Ref, Writer  # noqa: E402

OPENSSL = os.environ.get("KEYMORA_OPENSSL", "openssl")
IV = "5c91e3a07b2d48f6"
REFERENCE = datetime(2001, 1, 1, tzinfo=timezone.utc)

DEFAULT_BACK = [0.75, 0.75, 0.75, 1.0]
DEFAULT_TEXT = [1.0, 1.0, 1.0, 1.0]

# ------------------------------------------------------------------ the generations

T, I, C, D = "text", "int", "color", "date"
BASE = [("account", T), ("name", T), ("note", T), ("password", T), ("url", T)]
CAT_2100 = [("cat_category", T), ("cat_uniqueID", I), ("cat_backColor", C),
            ("cat_textColor", C), ("cat_mark", T)]
CAT_2400 = [("cat_category", T), ("cat_uniqueID", I), ("cat_mark", T),
            ("cat_backColor", C), ("cat_textColor", C)]
REC_2100 = [("category", T), ("cat_uniqueID", I)] + BASE
REC_2200 = REC_2100 + [("email", T)]
REC_2400 = REC_2200 + [("userID", T)]
FRAME = ["windowRecHeight", "windowRecWidth", "windowRecX", "windowRecY"]
WIDTHS = ["categoryTableWidth", "nameTableWidth", "urlTableWidth", "accountTableWidth",
          "userIDTableWidth"]
MORE_WIDTHS = ["passwordTableWidth", "emailTableWidth"]


def generation(version):
    """(has catArray, layout keys, category fields, record fields), or None."""
    if version == 1000:
        return (False, [], [], BASE)
    if version in (2000, 2010, 2020):
        return (True, [], [("cat_category", T)], [("category", T)] + BASE)
    if version == 2100:
        return (True, FRAME, CAT_2100, REC_2100)
    if version in (2200, 2210, 2300):
        return (True, FRAME, CAT_2100, REC_2200)
    if version == 2400:
        return (True, FRAME + WIDTHS, CAT_2400, REC_2400)
    if version in (2500, 2510, 2520, 2600, 2700, 2710, 2800, 20801):
        return (True, FRAME + WIDTHS + MORE_WIDTHS, CAT_2400, REC_2400)
    if version in (20900, 20901, 21000):
        return (True, FRAME + WIDTHS + MORE_WIDTHS, CAT_2100,
                REC_2400 + [("creationDate", D), ("modificationDate", D)])
    if 21100 <= version <= 21110 or 21200 <= version <= 21207:
        return (True, FRAME + WIDTHS + MORE_WIDTHS,
                [("cat_category", T), ("cat_backColor", C), ("cat_textColor", C)],
                [("category", T)] + BASE + [("email", T), ("userID", T), ("creationDate", D),
                                            ("modificationDate", D), ("usageCount", I)])
    return None

# ------------------------------------------------------------------ the cipher


def key_of(password):
    return password.encode("mac_roman")[:16].ljust(16, b"\0")


def blowfish(plain, key):
    if not plain:
        return b""
    run = subprocess.run([OPENSSL, "enc", "-bf-cbc", "-provider", "legacy", "-provider", "default",
                          "-nosalt", "-K", key.hex(), "-iv", IV],
                         input=plain, capture_output=True, check=True)
    return run.stdout


def archive(root):
    return plistlib.dumps(Writer().archive(root), fmt=plistlib.FMT_BINARY, sort_keys=False)


def ns_color(fields):
    return Opaque("NSColor", ["NSColor", "NSObject"], fields)


# ------------------------------------------------------------------ the sample

def date_seconds(text):
    when = datetime.strptime(text, "%Y-%m-%d %H:%M:%S %z")
    return (when - REFERENCE) / timedelta(seconds=1)


def sample_categories():
    """(stored plain values, expected back, expected text) per category."""
    named = ns_color([("NSColorSpace", 6), ("NSCatalogName", Ref("System")),
                      ("NSColorName", Ref("controlColor")),
                      ("NSColor", Ref(ns_color([("NSColorSpace", 1), ("NSRGB", b"0.1 0.2 0.3 0.4\0")])))])
    return [
        ({"cat_category": "Bank", "cat_uniqueID": 7, "cat_mark": "x",
          "cat_backColor": ns_color([("NSColorSpace", 1), ("NSRGB", b"0.25 0.5 1\0")]),
          "cat_textColor": ns_color([("NSColorSpace", 4), ("NSWhite", b"0 0.5\0")])},
         [0.25, 0.5, 1.0, 1.0], [0.0, 0.0, 0.0, 0.5]),
        ({"cat_category": "Mail \u00e9\u2206", "cat_uniqueID": 9, "cat_mark": "",
          "cat_backColor": ns_color([("NSColorSpace", 5), ("NSCMYK", b"0 0.5 1 0.2 1\0")]),
          "cat_textColor": named},
         [(1 - 0.0) * (1 - 0.2), (1 - 0.5) * (1 - 0.2), (1 - 1.0) * (1 - 0.2), 1.0],
         [0.1, 0.2, 0.3, 0.4]),
        # A pattern colour has no RGB form: the defaults stay. The text colour is missing.
        ({"cat_category": "Odd", "cat_uniqueID": 11,
          "cat_backColor": ns_color([("NSColorSpace", 7), ("NSImage", Ref("img"))]),
          "cat_textColor": None},
         DEFAULT_BACK, DEFAULT_TEXT),
    ]


def sample_records():
    return [
        {"category": "Mail \u00e9\u2206", "cat_uniqueID": 9, "name": "alpha", "account": "acc-a",
         "note": "line one\nline two", "password": "p\u00e4ss \u2206\u20ac\uf8ff", "url": "http://a.example",
         "email": "a@example.com", "userID": "ua",
         "creationDate": "2009-03-14 10:22:05 +0100", "modificationDate": "2010-01-02 03:04:05 -0530",
         "usageCount": ("q", 5)},
        {"category": "Bank", "cat_uniqueID": 7, "name": "", "account": "acc-b", "note": "",
         "password": "pw b", "url": "", "email": "b@example.com", "userID": "ub",
         "creationDate": "yesterday", "modificationDate": "2011-12-31 23:59:59 +0000",
         "usageCount": ("i", -1)},
        {"category": "Nowhere", "cat_uniqueID": 3, "name": "gamma", "account": "",
         "note": "n", "password": "pw c", "url": "u", "email": "", "userID": "",
         "creationDate": "2012-06-01 00:00:00 +0200", "modificationDate": "2012-06-02 00:00:00 +0200",
         "usageCount": ("i", 0)},
    ]


def encode_field(kind, value, key):
    if value is None:
        return None
    if kind == T:
        return blowfish(value.encode("mac_roman"), key)
    if kind == D:
        return blowfish(value.encode("mac_roman"), key)
    if kind == I:
        fmt, n = value if isinstance(value, tuple) else ("i", value)
        return blowfish(struct.pack("<" + fmt, n), key)
    if kind == C:
        return blowfish(archive(value), key)
    raise ValueError(kind)


def stored(plain, fields, key):
    out = {}
    for name, kind in fields:
        encrypted = encode_field(kind, plain.get(name), key)
        if encrypted is not None:
            out[name] = encrypted
    return out


def write(path, password, version, count):
    gen = generation(version)
    if gen is None:
        gen = (True, [], [], [("account", T), ("name", T)])
    has_cats, layout, cat_fields, rec_fields = gen
    key = key_of(password)
    cat_keys = {name for name, _ in cat_fields}
    rec_keys = {name for name, _ in rec_fields}

    root = {"appversion": version}
    expected = {"categories": [], "records": []}
    if count is not None:
        plain_records = [{"category": "Generic", "name": "name %d" % i, "account": "account %d" % i,
                          "note": "note %d" % i, "password": "password %d" % i,
                          "url": "http://example.com/%d" % i, "email": "e%d@example.com" % i,
                          "userID": "user %d" % i, "creationDate": "2012-06-01 00:00:00 +0200",
                          "modificationDate": "2012-06-02 00:00:00 +0200", "usageCount": i}
                         for i in range(count)]
        plain_cats = [({"cat_category": "Generic",
                        "cat_backColor": ns_color([("NSColorSpace", 1), ("NSRGB", b"0.25 0.5 1\0")]),
                        "cat_textColor": ns_color([("NSColorSpace", 3), ("NSWhite", b"1\0")])},
                       None, None)]
    else:
        plain_records = sample_records()
        plain_cats = sample_categories()

    cats_stored = []
    if has_cats:
        for n, (plain, back, text) in enumerate(plain_cats, start=1):
            cats_stored.append(stored(plain, cat_fields, key))
            expected["categories"].append({
                "title": plain["cat_category"], "uniqueID": n,
                "back": back if "cat_backColor" in cat_keys else DEFAULT_BACK,
                "text": text if "cat_textColor" in cat_keys else DEFAULT_TEXT, "count": 0})
    else:
        expected["categories"].append({"title": "Generic", "uniqueID": 1, "back": DEFAULT_BACK,
                                       "text": DEFAULT_TEXT, "count": 0})

    titles = [c["title"] for c in expected["categories"]]
    recs_stored = []
    for plain in plain_records:
        recs_stored.append(stored(plain, rec_fields, key))
        title = plain["category"] if "category" in rec_keys and plain["category"] in titles else titles[-1]
        expected["categories"][titles.index(title)]["count"] += 1
        rec = {"category": title}
        for name in ("name", "account", "note", "password", "url", "email", "userID"):
            rec[name] = plain[name] if name in rec_keys else ""
        for name in ("creationDate", "modificationDate"):
            if name not in rec_keys:
                rec[name] = "now"
            else:
                try:
                    rec[name] = date_seconds(plain[name])
                except ValueError:
                    rec[name] = None
        usage = plain["usageCount"]
        rec["usageCount"] = (usage[1] if isinstance(usage, tuple) else usage) if "usageCount" in rec_keys else 0
        expected["records"].append(rec)

    root["dataArray"] = recs_stored
    if has_cats:
        root["catArray"] = cats_stored
    for n, name in enumerate(layout):
        root[name] = Real(100.5 + n)

    with open(path, "wb") as f:
        f.write(archive(root))
    return expected


def main(argv):
    if len(argv) < 5 or argv[1] != "write":
        sys.stderr.write(__doc__)
        return 2
    count = None
    if len(argv) >= 7 and argv[5] == "--records":
        count = int(argv[6])
    expected = write(argv[2], argv[3], int(argv[4]), count)
    if count is None:
        json.dump(expected, sys.stdout)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
