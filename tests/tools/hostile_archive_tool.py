#!/usr/bin/env python3
"""Writes hostile and damaged property lists, for the readers' tests and as fuzz seeds.

    hostile_archive_tool.py SHAPE N OUT

Shapes (N is the size parameter of each):
    exponential        a keyed archive whose foreign object holds an inline array that holds
                       the same array twice, N levels deep (2^N leaves from a few hundred bytes)
    shared-offsets     a keyed archive whose root array lists N UIDs; the offset table points
                       their N object numbers at one 16 KB string
    shared-numbers     the same, with one object number listed N times in $objects
    shared-object      N UIDs whose object numbers all point at one array object
    overlapping        N UIDs whose objects start 4 bytes apart inside one run of bytes, each
                       reading as a string of about 32 KB (distinct objects that overlap)
    shared-bytes       N distinct string objects whose NS.bytes all name one 16 KB data object
                       (each would become a string of its own)
    xml-chain          an XML keyed archive of N foreign objects, each holding an inline array
                       that refers to the one before twice
    xml-shared         an XML keyed archive whose root array refers N times to one long string
    ascii-high-byte    a binary plist whose top string is ASCII with the byte N (0..255) in it
    keyed-high-byte    a keyed archive {"password": ...} whose string holds the byte N

The binary files are assembled here byte by byte: no ordinary writer makes these shapes.
"""
import plistlib
import struct
import sys

REF_SIZE = 4


def count_bytes(marker, n):
    if n < 15:
        return bytes([marker << 4 | n])
    return bytes([marker << 4 | 0xF]) + int_object(n)


def int_object(n):
    for log2, fmt in ((0, ">B"), (1, ">H"), (2, ">I"), (3, ">q")):
        if n < (1 << (8 << log2)) or log2 == 3:
            return bytes([0x10 | log2]) + struct.pack(fmt, n)
    raise ValueError(n)


def refs(numbers):
    return b"".join(struct.pack(">I", r) for r in numbers)


class Binary:
    """Objects as byte blobs; an object number names a blob (plus an offset into it)."""

    def __init__(self):
        self.blobs = []
        self.numbers = []  # object number -> (blob index, offset inside the blob)

    def add(self, blob):
        self.blobs.append(blob)
        self.numbers.append((len(self.blobs) - 1, 0))
        return len(self.numbers) - 1

    def reserve(self):
        return self.add(None)

    def fill(self, number, blob):
        self.blobs[self.numbers[number][0]] = blob

    def alias(self, number, delta=0):
        blob, offset = self.numbers[number]
        self.numbers.append((blob, offset + delta))
        return len(self.numbers) - 1

    # Object encoders.
    def ascii(self, text):
        data = text if isinstance(text, bytes) else text.encode("ascii")
        return self.add(count_bytes(0x5, len(data)) + data)

    def integer(self, n):
        return self.add(int_object(n))

    def uid(self, n):
        return self.add(bytes([0x83]) + struct.pack(">I", n))

    def array(self, items):
        return self.add(array_blob(items))

    def dict(self, pairs):
        return self.add(dict_blob(pairs))

    def finish(self, top):
        out = bytearray(b"bplist00")
        starts = []
        for blob in self.blobs:
            starts.append(len(out))
            out += blob
        table = len(out)
        for blob, offset in self.numbers:
            out += struct.pack(">Q", starts[blob] + offset)
        out += bytes(6) + bytes([8, REF_SIZE])
        out += struct.pack(">QQQ", len(self.numbers), top, table)
        return bytes(out)


def array_blob(items):
    return count_bytes(0xA, len(items)) + refs(items)


def dict_blob(pairs):
    return count_bytes(0xD, len(pairs)) + refs([k for k, _ in pairs]) + refs([v for _, v in pairs])


def keyed(b, objects, root_uid=1):
    """The archive's top dictionary around the object numbers `objects` ($objects)."""
    top = b.dict([(b.ascii("root"), b.uid(root_uid))])
    return b.finish(b.dict([
        (b.ascii("$archiver"), b.ascii("NSKeyedArchiver")),
        (b.ascii("$version"), b.integer(100000)),
        (b.ascii("$top"), top),
        (b.ascii("$objects"), b.array(objects)),
    ]))


def class_object(b, name, chain):
    return b.dict([(b.ascii("$classname"), b.ascii(name)),
                   (b.ascii("$classes"), b.array([b.ascii(c) for c in chain]))])


def exponential(depth):
    b = Binary()
    node = b.integer(7)
    for _ in range(depth):
        node = b.array([node, node])
    objects = [b.ascii("$null"), b.reserve(), class_object(b, "KMAmplifier", ["KMAmplifier", "NSObject"])]
    b.fill(objects[1], dict_blob([(b.ascii("field"), node), (b.ascii("$class"), b.uid(2))]))
    return keyed(b, objects)


def root_array(b, objects, uids):
    """Object 1 of `objects`: an NSMutableArray of the given UIDs; object 2 its class."""
    objects[1] = b.dict([(b.ascii("NS.objects"), b.array([b.uid(u) for u in uids])),
                         (b.ascii("$class"), b.uid(2))])
    objects[2] = class_object(b, "NSMutableArray", ["NSMutableArray", "NSArray", "NSObject"])


def shared(count, how):
    b = Binary()
    objects = [b.ascii("$null"), None, None]
    if how == "object":
        inner = b.dict([(b.ascii("NS.objects"), b.array([b.uid(0)] * 64)), (b.ascii("$class"), b.uid(2))])
        target = inner
    else:
        target = b.ascii("k" * 16384)
    for i in range(count):
        if how == "numbers":
            objects.append(target)
        else:
            objects.append(target if i == 0 else b.alias(target))
    root_array(b, objects, range(3, 3 + count))
    return keyed(b, objects)


def shared_bytes(count):
    b = Binary()
    objects = [b.ascii("$null"), None, None, class_object(b, "NSString", ["NSString", "NSObject"])]
    data = b.add(count_bytes(0x4, 16384) + b"k" * 16384)
    key, cls = b.ascii("NS.bytes"), b.uid(3)
    for _ in range(count):
        objects.append(b.dict([(key, data), (b.ascii("$class"), cls)]))
    root_array(b, objects, range(4, 4 + count))
    return keyed(b, objects)


def overlapping(count):
    b = Binary()
    # "_" 0x11 0x7F 0x7F is the head of an ASCII string of 0x7F7F bytes, and every byte of it
    # is ASCII, so a string starts at every fourth byte of the run.
    length = 0x7F7F
    run = b.add(b"\x5F\x11\x7F\x7F" * (count + length // 4 + 1))
    objects = [b.ascii("$null"), None, None]
    for i in range(count):
        objects.append(b.alias(run, 4 * i))
    root_array(b, objects, range(3, 3 + count))
    return keyed(b, objects)


def xml_uid(n):
    """A UID as XML property lists spell it (plistlib writes UIDs only in binary)."""
    return {"CF$UID": n}


def xml_keyed(objects):
    return plistlib.dumps({"$archiver": "NSKeyedArchiver", "$version": 100000,
                           "$top": {"root": xml_uid(len(objects) - 1)},
                           "$objects": objects}, fmt=plistlib.FMT_XML, sort_keys=False)


def xml_chain(count):
    cls = {"$classname": "KMAmplifier", "$classes": ["KMAmplifier", "NSObject"]}
    objects = ["$null", cls, {"field": [1, 1], "$class": xml_uid(1)}]
    for _ in range(count - 1):
        before = xml_uid(len(objects) - 1)
        objects.append({"field": [before, before], "$class": xml_uid(1)})
    return xml_keyed(objects)


def xml_shared(count):
    cls = {"$classname": "NSMutableArray", "$classes": ["NSMutableArray", "NSArray", "NSObject"]}
    objects = ["$null", cls, "k" * 16384,
               {"NS.objects": [xml_uid(2)] * count, "$class": xml_uid(1)}]
    return xml_keyed(objects)


def high_byte_text(byte):
    return b"caf" + bytes([byte]) + b" au lait"


def ascii_high_byte(byte):
    b = Binary()
    return b.finish(b.ascii(high_byte_text(byte)))


def keyed_high_byte(byte):
    b = Binary()
    objects = [b.ascii("$null"), None, None, b.ascii("password"), b.ascii(high_byte_text(byte))]
    objects[1] = b.dict([(b.ascii("NS.keys"), b.array([b.uid(3)])),
                         (b.ascii("NS.objects"), b.array([b.uid(4)])),
                         (b.ascii("$class"), b.uid(2))])
    objects[2] = class_object(b, "NSMutableDictionary", ["NSMutableDictionary", "NSDictionary", "NSObject"])
    return keyed(b, objects)


SHAPES = {
    "exponential": exponential,
    "shared-offsets": lambda n: shared(n, "offsets"),
    "shared-numbers": lambda n: shared(n, "numbers"),
    "shared-object": lambda n: shared(n, "object"),
    "overlapping": overlapping,
    "shared-bytes": shared_bytes,
    "xml-chain": xml_chain,
    "xml-shared": xml_shared,
    "ascii-high-byte": ascii_high_byte,
    "keyed-high-byte": keyed_high_byte,
}


def main(argv):
    if len(argv) != 4 or argv[1] not in SHAPES:
        sys.stderr.write(__doc__)
        return 2
    data = SHAPES[argv[1]](int(argv[2]))
    with open(argv[3], "wb") as f:
        f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
