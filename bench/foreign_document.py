#!/usr/bin/env python3
"""Writes a generated document as another program's archiver writes it, for the benchmarks.

    foreign_document.py FILE COUNT PASSWORD [--non-ascii]

The document (format version 40300) holds COUNT records in 20 coloured categories, an e-mail
list and a creation date, in the records' shape of the bench generator (13 keys, realistic
lengths, categoryID 1..20; with --non-ascii every name holds an accented letter and a CJK
character and every note is two lines, each with an accented letter). It is written by the
independent tools beside the tests (tests/tools: keyed_archive_tool.py's archiver, which
shares no equal strings, and kymo_tool.py's encryption): every record's dictionary keys are
objects of their own in the archive, and so is every string and every date. The records are
deterministic for a COUNT; the salt, IV and check text are drawn anew.
"""
import os
import plistlib
import random
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "tools"))
from keyed_archive_tool import Date, Real  # noqa: E402
import kymo_tool  # noqa: E402

ALPHABET = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .-_@"
ACCENTED = "\u00e9\u00e8\u00e0\u00fc\u00f6\u00e4\u00f1\u00e7\u00f8\u00e5\u00c9\u00d6\u0142\u0161"


def text(rng, low, high):
    return "".join(rng.choice(ALPHABET) for _ in range(rng.randint(low, high)))


def with_character(rng, s, c):
    at = rng.randint(0, len(s))
    return s[:at] + c + s[at:]


def record(index, non_ascii):
    rng = random.Random(index)
    name = text(rng, 6, 30)
    note = text(rng, 0, 120)
    if non_ascii:
        name = with_character(rng, with_character(rng, text(rng, 5, 28), rng.choice(ACCENTED)),
                              chr(0x4E00 + rng.randrange(0x5200)))
        note = (with_character(rng, text(rng, 0, 119), rng.choice(ACCENTED)) + "\n"
                + with_character(rng, text(rng, 0, 119), rng.choice(ACCENTED)))
    return {
        "name": name,
        "account": text(rng, 5, 20),
        "url": "https://www." + text(rng, 5, 15) + ".com/login",
        "userID": text(rng, 5, 20),
        "password": text(rng, 8, 24),
        "pin": str(rng.randrange(100000)),
        "security": text(rng, 0, 16),
        "email": text(rng, 5, 12) + "@example.org",
        "note": note,
        "creationDate": Date(600000000.0 + index * 37.25),
        "modificationDate": Date(700000000.0 + index * 11.5),
        "usageCount": rng.randrange(500),
        "categoryID": 1 + index % 20,
    }


def main(argv):
    if len(argv) not in (4, 5) or (len(argv) == 5 and argv[4] != "--non-ascii"):
        print(__doc__, file=sys.stderr)
        return 2
    path, count, password = argv[1], int(argv[2]), argv[3]
    non_ascii = len(argv) == 5
    categories = [{"cat_category": "Category %d" % i,
                   "cat_backColor": {"r": Real(i / 20.0), "g": Real(0.5), "b": Real(1.0 - i / 20.0), "a": Real(1.0)},
                   "cat_textColor": {"r": Real(1.0), "g": Real(1.0), "b": Real(1.0), "a": Real(1.0)},
                   "cat_howManyUsingThis": 0, "cat_uniqueID": i} for i in range(1, 21)]
    records = [record(i, non_ascii) for i in range(count)]
    emails = [{"email": "person.%d@example.org" % i, "creationDate": Date(650000000.0 + i * 3600.5)}
              for i in range(40)]
    root = kymo_tool.encrypted_root(password, 40300, records, categories, emails, Date(600000000.5))
    with open(path, "wb") as f:
        f.write(plistlib.dumps(kymo_tool.Writer().archive(root), fmt=plistlib.FMT_BINARY, sort_keys=False))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
