#!/usr/bin/env python3
"""An independent reader and writer of encrypted document files (format version 40300),
built from the format's facts alone: Python's plistlib for the keyed archives (through
keyed_archive_tool.py beside this file), hashlib for PBKDF2-HMAC-SHA1 and SHA-1, and the
openssl command for AES-256-CBC.

    kymo_tool.py read FILE PASSWORD
        decrypts FILE and prints what it holds as JSON (below)
    kymo_tool.py write FILE PASSWORD [--version N] [--bare]
        writes a sample document to FILE and prints, in the same JSON form, what a reader
        must find in it. --version writes another format version; --bare leaves out both
        layout dictionaries.
    kymo_tool.py canaries FILE COUNT MASK
        writes a document of COUNT records to FILE under the master password read from
        standard input (its UTF-8 bytes XOR-ed with the byte MASK, in hex), every record with
        a password, a note and a security value of its own, and prints them as JSON
        {"password": [...], "note": [...], "security": [...]}, each text's UTF-8 bytes
        XOR-ed with MASK in hex: the caller never holds them in plain form. They are ASCII,
        and each kind begins with a prefix of its own ("~kq#p", "~kq#n", "~kq#s"); the notes
        are in lower case, so that their folded form (a search's) is the same text.

The JSON: {"rootKeys": [...], "appversion": n, "latestPlatform": s, "saltLength": n,
"ivLength": n, "checkText": {"length": n, "codesInRange": b}, "records": dump,
"categories": dump, "emails": dump, "creationDate": dump, "layout": dump, "ios": dump},
with values in the canonical dump form of keyed_archive_tool.py.

Exit status: 0 success, 3 the password check failed, 1 anything else (damaged file).
The openssl program is taken from $KEYMORA_OPENSSL when set.
"""
import hashlib
import json
import os
import plistlib
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from keyed_archive_tool import Date, Opaque, Real, Reader, Rect, Ref, Writer, dump  # noqa: E402

OPENSSL = os.environ.get("KEYMORA_OPENSSL", "openssl")
ROUNDS = 10000


class Failure(Exception):
    def __init__(self, code, message):
        super().__init__(message)
        self.code = code


def derive_key(password, salt):
    # The password enters as the first bytes of its UTF-8 form, as many as it has UTF-16 units.
    units = len(password.encode("utf-16-le")) // 2
    return hashlib.pbkdf2_hmac("sha1", password.encode("utf-8")[:units], salt, ROUNDS, 32)


def aes(data, key, iv, decrypt):
    args = [OPENSSL, "enc", "-aes-256-cbc", "-K", key.hex(), "-iv", iv.hex(), "-nosalt"]
    if decrypt:
        args.append("-d")
    run = subprocess.run(args, input=data, capture_output=True)
    if run.returncode != 0:
        return None
    return run.stdout


def archive(root):
    return plistlib.dumps(Writer().archive(root), fmt=plistlib.FMT_BINARY, sort_keys=False)


def unarchive(data):
    return Reader(plistlib.loads(data)).root()


# ------------------------------------------------------------------ reading

def read(path, password):
    with open(path, "rb") as f:
        root = unarchive(f.read())
    if not isinstance(root, dict):
        raise Failure(1, "the root object is not a dictionary")
    salt, iv = root.get("salt"), root.get("IV")
    if not isinstance(salt, bytes) or not isinstance(iv, bytes):
        raise Failure(1, "salt or IV missing")
    key = derive_key(password, salt)

    check = aes(root.get("rc", b""), key, iv[:16], True)
    if check is None or hashlib.sha1(check).digest() != root.get("sha1-rc"):
        raise Failure(3, "the password check failed")
    text = check.decode("utf-8")

    def part(name):
        plain = aes(root.get(name, b""), key, iv[:16], True)
        if plain is None:
            raise Failure(1, "part %s does not decrypt" % name)
        return unarchive(plain)

    return {
        "rootKeys": list(root.keys()),
        "appversion": root.get("appversion"),
        "latestPlatform": root.get("latestPlatform"),
        "saltLength": len(salt),
        "ivLength": len(iv),
        "checkText": {"length": len(text), "codesInRange": all(1 <= ord(c) <= 255 for c in text)},
        "records": dump(part("dataArrayData")),
        "categories": dump(part("catArrayData")),
        "emails": dump(part("emailArrayData")),
        "creationDate": dump(part("documentCreationDateData")),
        "layout": dump(root.get("OSXPlatformDictionary")),
        "ios": dump(root.get("iOSPlatformDictionary")),
    }


# ------------------------------------------------------------------ writing

def sample_content():
    def colour(r, g, b, a):
        return {"r": Real(r), "g": Real(g), "b": Real(b), "a": a}

    categories = [
        {"cat_category": "Bank", "cat_backColor": colour(0.2, 0.4, 0.6, Real(1.0)),
         "cat_textColor": colour(1.0, 1.0, 1.0, 1), "cat_howManyUsingThis": 1, "cat_uniqueID": 1},
        {"cat_category": "Posta \u00e8 \u20ac", "cat_backColor": colour(0.75, 0.75, 0.75, 1),
         "cat_textColor": colour(0.0, 0.0, 0.0, 1), "cat_howManyUsingThis": 2, "cat_uniqueID": 5},
    ]

    def record(name, category_id, **extra):
        r = {"name": name, "account": "acct-" + name, "url": "https://example.org/" + name,
             "userID": "user." + name, "password": "pw\u00e4\u20ac\U0001F511" + name, "pin": "0420",
             "security": "sec " + name, "email": name + "@example.org",
             "note": "first line\nsecond line \u00fc", "creationDate": Date(600000000.25),
             "modificationDate": Date(700000000.75), "usageCount": 3, "categoryID": category_id}
        r.update(extra)
        return r

    records = [
        record("alpha", 5),
        record("beta", 1, otherEditionKey="kept as read"),
        record("gamma", 5, usageCount=0),
        record("delta", 0),
    ]
    emails = [{"email": "first@example.org", "creationDate": Date(650000000.5)},
              {"email": "second@example.org", "creationDate": Date(650000100.0)}]
    return records, categories, emails, Date(599999999.5)


def sample_layout():
    return {
        "windowRecHeight": Real(600.7), "windowRecWidth": Real(900.2),
        "windowRecX": Real(100.7), "windowRecY": Real(-20.9),
        "columnSizes": [{"name": "name", "size": Real(120.5)}, {"name": "url", "size": Real(200.0)}],
        "columnVisibilities": [{"name": "name", "hidden": False}, {"name": "url", "hidden": True}],
        "splitLeftFrame": Rect(0.0, 0.0, 260.0, 500.5),
        "splitRightFrame": Rect(261.0, 0.0, 639.0, 500.5),
        "makeToolbarVisibleAtDecrypt": False,
        "customTableSettings": [{"name": "pin", "hidden": False}],
        "latestOrderedColumn": "url",
        "latestOrderedColumnAscending": True,
    }


def sample_ios():
    # Dictionaries of the other edition may hold objects of classes a reader does not know.
    tint = Opaque("UIColor", ["UIColor", "NSObject"],
                  [("UIColorComponentCount", 4), ("UIRed", Real(0.5)), ("UIAlpha", Real(1.0)),
                   ("UIName", Ref("tint"))])
    return {"iOSTableSort": "name", "iOSVersion": 40300, "tint": tint,
            "favourites": [1, 5, {"deep": [Real(0.25), True]}]}


def encrypted_root(password, version, records, categories, emails, created):
    """The root dictionary of a document file: the four parts encrypted under a key from the
    password with a fresh salt and IV, and a random check text with its SHA-1."""
    salt, iv = os.urandom(8), os.urandom(16)
    key = derive_key(password, salt)
    check = "".join(chr(c) for c in os.urandom(256) if c != 0).ljust(256, "\u00ff").encode("utf-8")

    def encrypt(plain):
        out = aes(plain, key, iv, False)
        if out is None:
            raise Failure(1, "openssl failed")
        return out

    return {
        "appversion": version,
        "latestPlatform": "OSX",
        "dataArrayData": encrypt(archive(records)),
        "catArrayData": encrypt(archive(categories)),
        "emailArrayData": encrypt(archive(emails)),
        "documentCreationDateData": encrypt(archive(created)),
        "salt": salt,
        "IV": iv,
        "rc": encrypt(check),
        "sha1-rc": hashlib.sha1(check).digest(),
    }


def write(path, password, version, bare):
    records, categories, emails, created = sample_content()
    root = encrypted_root(password, version, records, categories, emails, created)
    if not bare:
        root["OSXPlatformDictionary"] = sample_layout()
        root["iOSPlatformDictionary"] = sample_ios()
    with open(path, "wb") as f:
        f.write(archive(root))
    return {
        "rootKeys": list(root.keys()),
        "appversion": version,
        "latestPlatform": "OSX",
        "saltLength": 8,
        "ivLength": 16,
        "checkText": {"length": 256, "codesInRange": True},
        "records": dump(records),
        "categories": dump(categories),
        "emails": dump(emails),
        "creationDate": dump(created),
        "layout": dump(root.get("OSXPlatformDictionary")),
        "ios": dump(root.get("iOSPlatformDictionary")),
    }


def canaries(path, count, mask):
    password = bytes(b ^ mask for b in bytes.fromhex(sys.stdin.read().strip())).decode("utf-8")
    mixed = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789"
    lower = "abcdefghijkmnopqrstuvwxyz23456789"

    def text(prefix, index, length):
        # The index makes each text unique; the random tail keeps it out of any other text.
        alphabet = lower if prefix.endswith("n") else mixed
        tail = "".join(alphabet[b % len(alphabet)] for b in os.urandom(length))
        return "%s%05d%s" % (prefix, index, tail)

    category = {"cat_category": "Canaries", "cat_backColor": {"r": Real(0.5), "g": Real(0.5), "b": Real(0.5), "a": 1},
                "cat_textColor": {"r": Real(0.0), "g": Real(0.0), "b": Real(0.0), "a": 1},
                "cat_howManyUsingThis": count, "cat_uniqueID": 1}
    records, kept = [], {"password": [], "note": [], "security": []}
    for i in range(count):
        secrets = {"password": text("~kq#p", i, 12), "note": text("~kq#n", i, 20), "security": text("~kq#s", i, 12)}
        record = {"name": "record %d" % i, "account": "account %d" % i, "url": "https://example.org/%d" % i,
                  "userID": "user%d" % i, "pin": "%04d" % (i % 10000), "email": "r%d@example.org" % i,
                  "creationDate": Date(600000000.0 + i), "modificationDate": Date(700000000.0 + i),
                  "usageCount": i % 7, "categoryID": 1}
        record.update(secrets)
        records.append(record)
        for kind, value in secrets.items():
            kept[kind].append(bytes(b ^ mask for b in value.encode("utf-8")).hex())

    root = encrypted_root(password, 40300, records, [category],
                          [{"email": "list@example.org", "creationDate": Date(650000000.5)}],
                          Date(599999999.5))
    with open(path, "wb") as f:
        f.write(archive(root))
    return kept


def main(argv):
    if len(argv) == 5 and argv[1] == "canaries":
        try:
            result = canaries(argv[2], int(argv[3]), int(argv[4]))
        except Failure as failure:
            print(str(failure), file=sys.stderr)
            return failure.code
        print(json.dumps(result))
        return 0
    if len(argv) < 4 or argv[1] not in ("read", "write"):
        print(__doc__, file=sys.stderr)
        return 2
    try:
        if argv[1] == "read":
            result = read(argv[2], argv[3])
        else:
            version = 40300
            if "--version" in argv:
                version = int(argv[argv.index("--version") + 1])
            result = write(argv[2], argv[3], version, "--bare" in argv)
    except Failure as failure:
        print(str(failure), file=sys.stderr)
        return failure.code
    except Exception as error:  # a damaged file: anything the decoders refuse
        print("%s: %s" % (type(error).__name__, error), file=sys.stderr)
        return 1
    print(json.dumps(result))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
