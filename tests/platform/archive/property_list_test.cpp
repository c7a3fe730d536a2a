/*
 * Tests the property list code at four levels: the object-level binary writer and reader, the
 * Value-level binary and XML readers and writers, agreement with Python's plistlib through a
 * helper script, and stored seed and fuzz files. Byte-exact checks go through `assemble`, which
 * lays out objects, offset table and trailer from hand-written markers; `withTrailer` and
 * `withOffset` then corrupt one field of such a file. `Canonical` turns a Value into tagged JSON
 * in the same form the helper script prints. That form keeps integer text exact, real bit
 * patterns, UIDs and repeated containers, so a comparison catches a changed kind that `==` on
 * Values would miss. `sampleValue` supplies one graph with the edge of every kind, which the
 * binary round trip, the XML round trip and the interop tests all reuse.
 */
#include "platform/archive/property_list.h"
#include "platform/files/byte_array_sink.h"
#include "support/python_tool.h"
#include "support/hostile_archives.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <unordered_map>

namespace {

using plist::BinaryPlistReader;
using plist::BinaryPlistWriter;
using plist::Ref;

// Extremes for the integer cases: INT64_MIN takes all eight bytes of the signed form, and anything
// above INT64_MAX needs the sixteen-byte form whose high half is zero.
constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::uint64_t kUInt64Max = std::numeric_limits<std::uint64_t>::max();

// Expected bytes are spelled in hex throughout, so a mismatch printed with toHex lines up with the
// literal in the test.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

ArrayPtr arrayOf(std::vector<Value> items)
{
    return Array::create(std::move(items));
}

// The one-key {"CF$UID": n} dictionary is how a Value carries a UID; the binary writer emits it as
// a UID object and the binary reader gives a UID back in this shape.
Value uid(std::int64_t n)
{
    return Value(Dictionary::create({{"CF$UID", Value(n)}}));
}

// ---------------------------------------------------------------- a test assembler

// Builds binary property lists object by object, so that tests can state exact bytes and
// break them on purpose. A container's refs are encoded after its head with the chosen width.
struct RawObject {
    // Marker byte plus whatever follows it inline (a count object, integer bytes, text), copied
    // into the file as given, so a test can write malformed markers on purpose.
    QByteArray head;
    // Object numbers written right after `head`, each big-endian in the file's reference width.
    std::vector<std::uint64_t> refs;
};

// Keeps only the low `width` bytes of `v`, most significant first, so v = 0x0102 with width 3
// gives 00 01 02 and with width 1 gives just 02.
void putBE(QByteArray& out, std::uint64_t v, int width)
{
    for (int i = width - 1; i >= 0; --i)
        out.append(static_cast<char>(v >> (8 * i)));
}

// Lays out the header, each object at the next free offset, the offset table, then the 32-byte
// trailer (six zero bytes, offset width, reference width, then eight bytes each for object count,
// top object and table position). For one object with head 09 the object sits at 8, the table at 9
// holds 08, and the file is 8 + 1 + 1 + 32 = 42 bytes.
QByteArray assemble(const std::vector<RawObject>& objects, int offsetSize = 1, int refSize = 1,
                    std::uint64_t top = 0)
{
    QByteArray out = "bplist00";
    std::vector<std::uint64_t> offsets;
    for (const RawObject& o : objects) {
        // Recorded before the head is appended, so each entry is where that object's marker byte
        // begins.
        offsets.push_back(static_cast<std::uint64_t>(out.size()));
        out += o.head;
        for (std::uint64_t r : o.refs)
            putBE(out, r, refSize);
    }
    // The table starts right after the last object, which is the position the trailer's last field
    // must name.
    const std::uint64_t tableOffset = static_cast<std::uint64_t>(out.size());
    for (std::uint64_t off : offsets)
        putBE(out, off, offsetSize);
    out += QByteArray(6, '\0');
    out.append(static_cast<char>(offsetSize));
    out.append(static_cast<char>(refSize));
    // Object count, top object and table position are always full eight-byte fields, whatever
    // widths the table and references use.
    putBE(out, objects.size(), 8);
    putBE(out, top, 8);
    putBE(out, tableOffset, 8);
    return out;
}

// The five trailer fields a malformed-file case can overwrite; the offsets in withTrailer follow
// the trailer layout that assemble writes.
enum class TrailerField { OffsetSize, RefSize, NumObjects, Top, TableOffset };

QByteArray withTrailer(QByteArray bytes, TrailerField field, std::uint64_t value)
{
    QByteArray encoded;
    // Start of the 32-byte trailer; the field offsets 6, 7, 8, 16 and 24 are added to it below.
    qsizetype at = bytes.size() - 32;
    switch (field) {
    case TrailerField::OffsetSize: at += 6; encoded.append(static_cast<char>(value)); break;
    case TrailerField::RefSize: at += 7; encoded.append(static_cast<char>(value)); break;
    case TrailerField::NumObjects: at += 8; putBE(encoded, value, 8); break;
    case TrailerField::Top: at += 16; putBE(encoded, value, 8); break;
    case TrailerField::TableOffset: at += 24; putBE(encoded, value, 8); break;
    }
    // Replaces exactly as many bytes as were encoded, so the file keeps its length and only the
    // chosen field changes.
    bytes.replace(at, encoded.size(), encoded);
    return bytes;
}

// Replaces the offset table entry of `object` (one-byte offsets).
QByteArray withOffset(QByteArray bytes, int object, std::uint8_t offset)
{
    // The last eight trailer bytes hold the table position big-endian; they are read back from the
    // bytes rather than taken from assemble.
    const auto* t = reinterpret_cast<const std::uint8_t*>(bytes.constData()) + bytes.size() - 32;
    std::uint64_t tableOffset = 0;
    for (int i = 24; i < 32; ++i)
        tableOffset = (tableOffset << 8) | t[i];
    // Writes one byte at the object's table entry, so this only lines up with files built with the
    // default one-byte offsets.
    bytes[static_cast<qsizetype>(tableOffset) + object] = static_cast<char>(offset);
    return bytes;
}

// Arrays nested `levels` deep, the innermost empty.
QByteArray nestedArrays(int levels)
{
    // Object i is a one-element array (a1) that refers to object i + 1, and the last is an empty
    // array (a0), giving `levels` arrays in a chain; a `levels` of 0 or 1 both give one empty
    // array.
    std::vector<RawObject> objects;
    for (int i = 0; i + 1 < levels; ++i)
        objects.push_back({hex("a1"), {static_cast<std::uint64_t>(i + 1)}});
    objects.push_back({hex("a0"), {}});
    // Two-byte references and offsets, so chains with more than 255 objects or more than 255 bytes
    // still encode.
    return assemble(objects, 2, 2);
}

// ---------------------------------------------------------------- canonical form

// The JSON form tests/tools/plist_interop.py prints, built from a Value. In binary form a
// {"CF$UID": n} dictionary is a UID and a container met again is a reference; XML has neither.
struct Canonical {
    // When false, one-key CF$UID dictionaries stay dictionaries and a container met twice is
    // printed in full each time, matching what an XML file can hold.
    bool binary = true;
    // Container address to the order in which it was first reached; a later meeting prints
    // {"t":"ref","v":index} instead of the contents.
    std::unordered_map<const void*, int> seen;

    // Every node is printed as {"t": kind, "v": payload}, the shape the helper script's dump also
    // uses.
    static QJsonObject tagged(const char* tag, QJsonValue v)
    {
        return QJsonObject{{"t", QString::fromLatin1(tag)}, {"v", v}};
    }

    // Integers are printed as decimal text because JSON numbers read as doubles would lose 64-bit
    // precision; Int and UInt share the tag "int", so the comparison is on the value. Reals print
    // their bit pattern, so 1.5 becomes "3ff8000000000000" and 0.0 differs from -0.0.
    QJsonObject of(const Value& v)
    {
        switch (v.type()) {
        case Value::Type::Bool: return tagged("bool", v.toBool());
        case Value::Type::Int: return tagged("int", QString::number(v.toInt64()));
        case Value::Type::UInt: return tagged("int", QString::number(v.toUInt64()));
        case Value::Type::Real: {
            const double d = v.toDouble();
            std::uint64_t bits;
            std::memcpy(&bits, &d, sizeof bits);
            return tagged("real", QString::number(bits, 16).rightJustified(16, u'0'));
        }
        // Strings are compared through the hex of their UTF-8 bytes, so NUL characters and astral
        // characters survive JSON unchanged.
        case Value::Type::String: return tagged("str", QString::fromLatin1(v.toString().toUtf8().toHex()));
        case Value::Type::Data: return tagged("data", QString::fromLatin1(v.toData().toHex()));
        case Value::Type::Date:
            // Dates become whole microseconds since 2001, rounded to nearest, so -0.25 s prints as
            // -250000.
            return tagged("date", QString::number(std::llround(v.toDate().secondsSince2001 * 1e6)));
        case Value::Type::Array:
        case Value::Type::Dictionary: break;
        default: return tagged("unexpected", QString());
        }
        // Only in binary mode, and only for a dictionary with exactly that one key, is it printed
        // as a UID.
        if (const auto d = v.toDictionary(); d && binary && d->size() == 1 && d->contains("CF$UID"))
            return tagged("uid", QString::number(d->value("CF$UID").toUInt64()));
        // Identity is the shared array or dictionary object, so two Values that hold the same
        // container give the same key.
        const void* identity = v.isArray() ? static_cast<const void*>(v.toArray().get())
                                           : static_cast<const void*>(v.toDictionary().get());
        if (binary) {
            if (auto it = seen.find(identity); it != seen.end())
                return tagged("ref", it->second);
            // The index is assigned before the children are walked, so containers are numbered in
            // preorder.
            const int index = static_cast<int>(seen.size());
            seen.emplace(identity, index);
        }
        QJsonArray items;
        if (const auto a = v.toArray()) {
            for (const Value& item : *a)
                items.append(of(item));
            return tagged("array", items);
        }
        // Each entry becomes a [hex of UTF-8 key, value] pair, in the order the dictionary
        // iterates.
        for (const auto& [key, item] : *v.toDictionary())
            items.append(QJsonArray{QString::fromLatin1(key.toUtf8().toHex()), of(item)});
        return tagged("dict", items);
    }
};

// As text, so that a mismatch prints readably.
std::string canonical(const Value& v, bool binary)
{
    // A fresh Canonical per call, so reference numbers start at 0 for each value printed.
    Canonical c;
    c.binary = binary;
    return QJsonDocument(c.of(v)).toJson(QJsonDocument::Compact).toStdString();
}

// ---------------------------------------------------------------- Python's plistlib

// What plistlib reads from `bytes`, in canonical form.
std::string plistlibDump(const QByteArray& bytes)
{
    // The file lives in a temporary directory that is removed when the function returns, after the
    // script has read it.
    QTemporaryDir dir;
    const QString path = dir.filePath("in.plist");
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    const PythonToolRun run = runPythonTool("plist_interop.py", {"dump", path});
    EXPECT_TRUE(run.ok()) << run.problem();
    // Re-serialised compactly so that whitespace in the script's output does not count in the
    // comparison with canonical().
    return QJsonDocument::fromJson(run.out).toJson(QJsonDocument::Compact).toStdString();
}

// The first argument is the script's command; the output path is put after it and the remaining
// arguments follow. Returns the empty array when the script left no file to read.
QByteArray plistlibWrite(const QStringList& args)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("out.plist");
    const PythonToolRun run = runPythonTool("plist_interop.py", QStringList{args.first(), path} + args.mid(1));
    EXPECT_TRUE(run.ok()) << run.problem();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// ---------------------------------------------------------------- sample values

// Every kind a property list holds, with the edges of each. XML keeps dates to the second,
// so the sample's dates are whole seconds unless `fractions` is set.
Value sampleValue(bool fractions)
{
    // `shared` and `sharedDict` are each inserted twice under "shared", so a writer must emit each
    // once and a reader must give back one container for both uses.
    auto shared = arrayOf({Value("shared"), Value(1)});
    auto sharedDict = Dictionary::create({{"inner", Value(true)}});
    auto ints = arrayOf({});
    // Each pair straddles a point where the binary integer width changes (one, two, four, eight
    // bytes), and -1 and INT64_MIN take the full eight. By index: 12 is -1, 13 is INT64_MIN, 14 is
    // INT64_MAX.
    for (std::int64_t n : {std::int64_t(0), std::int64_t(1), std::int64_t(255), std::int64_t(256),
                           std::int64_t(65535), std::int64_t(65536), std::int64_t(INT32_MAX),
                           std::int64_t(INT32_MIN), std::int64_t(INT32_MAX) + 1,
                           std::int64_t(INT32_MIN) - 1, std::int64_t(UINT32_MAX),
                           std::int64_t(UINT32_MAX) + 1, std::int64_t(-1), kInt64Min, kInt64Max})
        ints->append(Value(n));
    // Indexes 15 and 16 lie above INT64_MAX and must stay UInt; the binary writer puts them in the
    // sixteen-byte form.
    ints->append(Value(std::uint64_t(kInt64Max) + 1));
    ints->append(Value(kUInt64Max));
    // Zero, a recent date, dates far before and after 2001 (the XML test looks for the years 1900
    // and 4001), and a large negative value.
    auto dates = arrayOf({Value(Date{0.0}), Value(Date{611411696.0}), Value(Date{-3187296000.0}),
                          Value(Date{63113904000.0}), Value(Date{-2147483648.0})});
    // Only the binary form keeps fractions, so the XML tests call this with `fractions` false;
    // with it set, index 6 is -0.25.
    if (fractions) {
        dates->append(Value(Date{611411696.5}));
        dates->append(Value(Date{-0.25}));
    }
    auto top = Dictionary::create();
    top->insert("ints", Value(ints));
    // Infinity and the smallest denormal check that reals keep their exact bits through each form.
    top->insert("reals", Value(arrayOf({Value(0.0), Value(1.5), Value(-2.25), Value(1e300),
                                        Value(0.1), Value(std::numeric_limits<double>::infinity()),
                                        Value(std::numeric_limits<double>::denorm_min())})));
    top->insert("bools", Value(arrayOf({Value(true), Value(false)})));
    top->insert("dates", Value(dates));
    top->insert("ascii", Value("hello <&> world"));
    top->insert("latin", Value(QString::fromUtf8("d\xc3\xa9j\xc3\xa0 vu")));
    top->insert("astral", Value(QString::fromUtf8("smile \xf0\x9f\x98\x80!")));
    top->insert("empty string", Value(QString()));
    top->insert("long string", Value(QString(1000, u'x')));
    // Fifteen characters is the shortest text whose length no longer fits in the marker's low four
    // bits, so its count goes in a separate integer object.
    top->insert("fifteen chars", Value("abcdefghijklmno"));
    top->insert("spaces", Value("  two lines\nand a tab\t "));
    top->insert("data", Value(hex("0001feff")));
    top->insert("empty data", Value(QByteArray()));
    top->insert("long data", Value(QByteArray(300, '\x5a')));
    top->insert("empty array", Value(arrayOf({})));
    top->insert("empty dict", Value(Dictionary::create()));
    // UIDs needing one, two, four and eight bytes in binary form; all five numbers differ, so
    // deduplication keeps five UID objects.
    top->insert("uids", Value(arrayOf({uid(0), uid(255), uid(256), uid(70000), uid(8589934592)})));
    top->insert(QString::fromUtf8("cl\xc3\xa9 \xf0\x9f\x94\x91"), Value("non-ASCII key"));
    top->insert("nested", Value(arrayOf({Value(arrayOf({Value(arrayOf({Value(1)}))})),
                                         Value(Dictionary::create({{"a", Value(Dictionary::create())}}))})));
    top->insert("shared", Value(arrayOf({Value(shared), Value(shared), Value(sharedDict), Value(sharedDict)})));
    return Value(top);
}

// ================================================================ object level: writer

TEST(PropertyListWriter, EncodesEachObjectKindAsTheFormatSpellsIt)
{
    // `add` builds exactly one object and returns it as the top; `bytes` is that object's encoding
    // in hex, without header, table or trailer.
    struct Case {
        const char* name;
        std::function<Ref(BinaryPlistWriter&)> add;
        const char* bytes;
    };
    // Widths follow the value: 65536 needs four bytes (12), 2^32 eight (13), and any negative
    // number is always eight. Unsigned values above INT64_MAX take sixteen bytes with a zero high
    // half (14). Text with a non-ASCII character goes as UTF-16 big-endian under marker 6, an
    // astral character counting as two units, and UID 70000 takes four bytes (83).
    const std::vector<Case> cases = {
        {"false", [](auto& w) { return w.addBool(false); }, "08"},
        {"true", [](auto& w) { return w.addBool(true); }, "09"},
        {"int 0", [](auto& w) { return w.addInt(0); }, "1000"},
        {"int 255", [](auto& w) { return w.addInt(255); }, "10ff"},
        {"int 256", [](auto& w) { return w.addInt(256); }, "110100"},
        {"int 65535", [](auto& w) { return w.addInt(65535); }, "11ffff"},
        {"int 65536", [](auto& w) { return w.addInt(65536); }, "1200010000"},
        {"int UINT32_MAX", [](auto& w) { return w.addInt(UINT32_MAX); }, "12ffffffff"},
        {"int 2^32", [](auto& w) { return w.addInt(std::int64_t(1) << 32); }, "130000000100000000"},
        {"int -1", [](auto& w) { return w.addInt(-1); }, "13ffffffffffffffff"},
        {"int INT64_MIN", [](auto& w) { return w.addInt(kInt64Min); }, "138000000000000000"},
        {"int INT64_MAX", [](auto& w) { return w.addInt(kInt64Max); }, "137fffffffffffffff"},
        {"uint small", [](auto& w) { return w.addUInt(7); }, "1007"},
        {"uint 2^63", [](auto& w) { return w.addUInt(std::uint64_t(1) << 63); },
         "1400000000000000008000000000000000"},
        {"uint max", [](auto& w) { return w.addUInt(kUInt64Max); }, "140000000000000000ffffffffffffffff"},
        {"real", [](auto& w) { return w.addReal(1.5); }, "233ff8000000000000"},
        {"date", [](auto& w) { return w.addDate(-1.0); }, "33bff0000000000000"},
        {"empty data", [](auto& w) { return w.addData({}); }, "40"},
        {"data", [](auto& w) { return w.addData(hex("00ff")); }, "4200ff"},
        {"ascii", [](auto& w) { return w.addString("abc"); }, "53616263"},
        {"ascii 15", [](auto& w) { return w.addString("abcdefghijklmno"); },
         "5f100f6162636465666768696a6b6c6d6e6f"},
        {"non-ASCII", [](auto& w) { return w.addString(QString::fromUtf8("\xc3\xa9")); }, "6100e9"},
        {"astral", [](auto& w) { return w.addString(QString::fromUtf8("\xf0\x9f\x98\x80")); }, "62d83dde00"},
        {"empty string", [](auto& w) { return w.addString(QString()); }, "50"},
        {"uid 0", [](auto& w) { return w.addUid(0); }, "8000"},
        {"uid 256", [](auto& w) { return w.addUid(256); }, "810100"},
        {"uid 70000", [](auto& w) { return w.addUid(70000); }, "8300011170"},
        {"uid 2^33", [](auto& w) { return w.addUid(std::uint64_t(1) << 33); }, "870000000200000000"},
        {"empty array", [](auto& w) { return w.addArray({}); }, "a0"},
        {"empty dict", [](auto& w) { return w.addDictionary({}, {}); }, "d0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BinaryPlistWriter w;
        const Ref top = c.add(w);
        QString error;
        const QByteArray out = w.finish(top, &error);
        ASSERT_FALSE(out.isEmpty()) << error.toStdString();
        const QByteArray expected = hex(c.bytes);
        // One object: header, the object, a one-byte offset table, the trailer.
        EXPECT_EQ(out.mid(8, out.size() - 8 - 1 - 32).toHex(), expected.toHex());
        // The rest of the file must also match assemble's layout, with object 0 as the top.
        EXPECT_EQ(out, assemble({{expected, {}}}));
    }
}

TEST(PropertyListWriter, LaysOutContainersWithSmallestWidthsAndLongCounts)
{
    BinaryPlistWriter w;
    // Reserved first, so the dictionary gets number 0 although its key and values are added before
    // it is filled.
    const Ref top = w.reserve();
    std::vector<Ref> keys{w.addString("k")};
    std::vector<Ref> values;
    std::vector<Ref> items;
    for (int i = 0; i < 16; ++i)
        items.push_back(w.addInt(i));
    values.push_back(w.addArray(items));
    w.setDictionary(top, keys, values);
    const QByteArray out = w.finish(top);

    std::vector<RawObject> expected;
    // Numbers: key "k" is 1, the sixteen integers are 2 to 17, the array is 18, and a dictionary
    // lists its key refs before its value refs.
    expected.push_back({hex("d1"), {1, 18}});
    expected.push_back({hex("516b"), {}});
    for (int i = 0; i < 16; ++i)
        expected.push_back({QByteArray(1, '\x10') + QByteArray(1, static_cast<char>(i)), {}});
    std::vector<std::uint64_t> refs;
    for (int i = 0; i < 16; ++i)
        refs.push_back(2 + i);
    // Sixteen items do not fit in the marker's low nibble, so the array marker af is followed by
    // the integer object 10 10 giving the count.
    expected.push_back({hex("af1010"), refs});
    // 19 objects and 64 bytes of objects keep references and offsets at one byte, assemble's
    // defaults.
    EXPECT_EQ(out.toHex(), assemble(expected).toHex());
}

TEST(PropertyListWriter, KeepsReservedSlotsInPlaceAcrossALargeFile)
{
    // Slots filled long after they were reserved, a data object larger than the writer's
    // blocks and enough strings to fill several: the file still lists every object in the
    // order it was made.
    BinaryPlistWriter w;
    // Three entries up front so the top, the data and the inner array can be filled at numbers 0,
    // 1 and 2 once their contents are known.
    std::vector<RawObject> expected(3);
    const Ref top = w.reserve();
    const QByteArray blob(70000, 'd');
    const Ref data = w.addData(blob);
    // 70000 is 0x11170, so the data's count is the four-byte integer 12 00011170.
    expected[1] = {hex("4f1200011170") + blob, {}};
    const Ref inner = w.reserve();
    std::vector<Ref> strings;
    std::vector<std::uint64_t> stringRefs;
    for (int i = 0; i < 700; ++i) {
        const QString s = QStringLiteral("%1").arg(i, 100, 10, QLatin1Char('0'));
        strings.push_back(w.addString(s));
        stringRefs.push_back(strings.back());
        // A 100-character text is 5f with the count 10 64.
        expected.push_back({hex("5f1064") + s.toLatin1(), {}});
    }
    w.setArray(inner, strings);
    // 700 is 0x2bc, so the inner array's count is the two-byte integer 11 02bc.
    expected[2] = {hex("af1102bc"), stringRefs};
    // Nothing refers to this integer, yet it is still written at its number and counted in the
    // table.
    w.addInt(7);
    expected.push_back({hex("1007"), {}});
    const Ref dataKey = w.addString("data");
    const Ref innerKey = w.addString("inner");
    expected.push_back({hex("5464617461"), {}});
    expected.push_back({hex("55696e6e6572"), {}});
    w.setDictionary(top, {dataKey, innerKey}, {data, inner});
    expected[0] = {hex("d2"), {dataKey, innerKey, data, inner}};

    QString error;
    const QByteArray out = w.finish(top, &error);
    ASSERT_FALSE(out.isEmpty()) << error.toStdString();
    // 706 objects need two-byte references, and the 70000-byte data pushes offsets past 65535, so
    // three-byte offsets.
    EXPECT_EQ(out, assemble(expected, 3, 2));
}

TEST(PropertyListWriter, SlotsFilledAtOnceKeepTheirPlaceAsTheWriterLetsGoOfWhatItCopied)
{
    // Each string is followed by a slot filled with it at once, until well past a megabyte,
    // so that filled slots also end a block of the writer's and the next string begins another.
    BinaryPlistWriter w;
    std::vector<RawObject> expected;
    Ref last = 0;
    // 1100 pairs of a 1004-byte string and a small array come to about 1.1 MB, so offsets take
    // three bytes and 2200 objects take two-byte references.
    for (int i = 0; i < 1100; ++i) {
        const QString s = QStringLiteral("%1").arg(i, 1000, 10, QLatin1Char('0'));
        const Ref string = w.addString(s);
        // Reserved right after its string and filled at once, so the array's number is one past
        // the string's.
        last = w.reserve();
        w.setArray(last, {string});
        expected.push_back({hex("5f1103e8") + s.toLatin1(), {}});
        expected.push_back({hex("a1"), {string}});
    }
    QString error;
    const QByteArray out = w.finish(last, &error);
    ASSERT_FALSE(out.isEmpty()) << error.toStdString();
    // The top is the last array, which the trailer must name by its number.
    EXPECT_EQ(out, assemble(expected, 3, 2, last));
}

// A file laid out first and written to a sink in pieces is the file finish() makes, a data
// object given late by its source included; a source that breaks its word fails the file.
TEST(PropertyListWriter, LaidOutFileWrittenInPiecesIsTheFinishedFile)
{
    const QByteArray blob(600000, 'b');
    // `late` switches the data object between bytes given up front and a size announced now with a
    // callback that writes it later in two pieces (1000 bytes, then the rest). `lateSize` is the
    // announced size.
    const auto build = [&blob](BinaryPlistWriter& w, bool late, std::uint64_t lateSize) {
        std::vector<Ref> items;
        for (int i = 0; i < 20000; ++i)
            items.push_back(w.addString(QStringLiteral("item %1").arg(i)));
        items.push_back(late ? w.addDataFrom(lateSize,
                                             [&blob](ByteSink& out) {
                                                 return out.write(blob.constData(), 1000)
                                                     && out.write(blob.constData() + 1000,
                                                                  std::size_t(blob.size()) - 1000);
                                             })
                             : w.addData(blob));
        items.push_back(w.addInt(42));
        return w.addArray(items);
    };
    BinaryPlistWriter whole;
    // The reference bytes come from finish() on the same objects with the data given directly.
    const QByteArray expected = whole.finish(build(whole, false, 0));
    ASSERT_FALSE(expected.isEmpty());

    for (const bool late : {false, true}) {
        SCOPED_TRACE(late);
        BinaryPlistWriter w;
        QString error;
        QByteArray none;
        ByteArraySink noneSink(none);
        // writeTo before layOut has fixed the sizes must fail.
        EXPECT_FALSE(w.writeTo(noneSink)); // not laid out yet
        ASSERT_TRUE(w.layOut(build(w, late, std::uint64_t(blob.size())), &error)) << error.toStdString();
        // After layOut the file size is known before a single byte is written.
        EXPECT_EQ(w.fileSize(), std::uint64_t(expected.size()));
        QByteArray out;
        ByteArraySink sink(out);
        ASSERT_TRUE(w.writeTo(sink, &error)) << error.toStdString();
        EXPECT_EQ(out, expected);
        // Written once.
        EXPECT_FALSE(w.writeTo(sink, &error));
    }

    // A late object whose source gives fewer bytes than it announced.
    BinaryPlistWriter w;
    // One byte more is announced than the callback writes; the callback still returns true, so
    // writeTo fails on the byte count alone.
    ASSERT_TRUE(w.layOut(build(w, true, std::uint64_t(blob.size()) + 1)));
    QByteArray out;
    ByteArraySink sink(out);
    QString error;
    EXPECT_FALSE(w.writeTo(sink, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(PropertyListWriter, WritesEqualScalarsOnceButDataEachTime)
{
    BinaryPlistWriter w;
    // Equal scalars are written once and return the same number, and an integer equal to an
    // unsigned one is one object. Zero and negative zero, a date and a real, a UID and an integer
    // stay apart, and data is never shared. The sixteen objects: "same", 5, UINT64_MAX, 0.5, 0.0,
    // -0.0, date 3, real 3, true, false, UID 9, integer 9, two "x" data, "a" and the other letter.
    EXPECT_EQ(w.addString("same"), w.addString("same"));
    EXPECT_EQ(w.addInt(5), w.addInt(5));
    EXPECT_EQ(w.addInt(5), w.addUInt(5));
    EXPECT_EQ(w.addUInt(kUInt64Max), w.addUInt(kUInt64Max));
    EXPECT_EQ(w.addReal(0.5), w.addReal(0.5));
    EXPECT_NE(w.addReal(0.0), w.addReal(-0.0));
    EXPECT_EQ(w.addDate(3.0), w.addDate(3.0));
    EXPECT_NE(w.addDate(3.0), w.addReal(3.0));
    EXPECT_EQ(w.addBool(true), w.addBool(true));
    EXPECT_NE(w.addBool(true), w.addBool(false));
    EXPECT_EQ(w.addUid(9), w.addUid(9));
    EXPECT_NE(w.addUid(9), w.addInt(9));
    EXPECT_NE(w.addData("x"), w.addData("x"));
    EXPECT_NE(w.addString("a"), w.addString(QString::fromUtf8("\xc3\xa4")));
    EXPECT_EQ(w.objectCount(), 16u);
}

TEST(PropertyListWriter, FinishRefusesMisuse)
{
    // `build` returns the Ref passed to finish(), and `message` is a piece of the error text
    // finish must give.
    struct Case {
        const char* name;
        std::function<Ref(BinaryPlistWriter&)> build;
        const char* message;
    };
    // setArray on a slot that is not reserved, or already filled, reports nothing itself; the
    // misuse shows up only as finish's error. A dictionary with one key and no values is refused
    // the same way.
    const std::vector<Case> cases = {
        {"nothing written", [](auto&) { return Ref(0); }, "at least one object"},
        {"top out of range", [](auto& w) { w.addInt(1); return Ref(1); }, "top object"},
        {"reference out of range", [](auto& w) { return w.addArray({7}); }, "out of range"},
        {"slot never filled", [](auto& w) { const Ref top = w.reserve(); w.reserve(); return top; },
         "never filled"},
        {"keys and values differ", [](auto& w) { return w.addDictionary({w.addString("a")}, {}); },
         "1 keys but 0 values"},
        {"slot filled twice",
         [](auto& w) {
             const Ref top = w.reserve();
             w.setArray(top, {});
             w.setArray(top, {});
             return top;
         },
         "not an unfilled reserved slot"},
        {"slot out of range", [](auto& w) { w.setArray(3, {}); return w.addInt(1); },
         "not an unfilled reserved slot"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BinaryPlistWriter w;
        const Ref top = c.build(w);
        QString error;
        EXPECT_TRUE(w.finish(top, &error).isEmpty());
        EXPECT_TRUE(error.contains(QLatin1String(c.message))) << error.toStdString();
    }
}

TEST(PropertyListWriter, WidensReferencesAndOffsetsAsTheFileGrows)
{
    // count + 1 objects in each case: 201 fit one-byte references, 301 need two and 70001 need
    // three.
    for (const int count : {200, 300, 70000}) {
        SCOPED_TRACE(count);
        BinaryPlistWriter w;
        std::vector<Ref> items;
        for (int i = 0; i < count; ++i)
            items.push_back(w.addInt(i * 1000));
        const Ref top = w.addArray(items);
        const QByteArray out = w.finish(top);
        // The reference width is trailer byte 7 and the offset width trailer byte 6, that is 25
        // and 26 bytes from the end of the file.
        const int refSize = static_cast<std::uint8_t>(out.at(out.size() - 25));
        const int offsetSize = static_cast<std::uint8_t>(out.at(out.size() - 26));
        // The table sits just before the trailer and holds count + 1 entries of offsetSize bytes,
        // so its start follows from the end of the file.
        const qsizetype tableOffset = out.size() - 32 - offsetSize * (count + 1);
        EXPECT_EQ(refSize, count + 1 < 256 ? 1 : count + 1 < 65536 ? 2 : 3);
        EXPECT_EQ(offsetSize, tableOffset < 256 ? 1 : tableOffset < 65536 ? 2 : 3);

        BinaryPlistReader r;
        ASSERT_TRUE(r.open(out));
        BinaryPlistReader::Object o;
        ASSERT_TRUE(r.read(r.topObject(), o));
        ASSERT_EQ(o.count, static_cast<std::size_t>(count));
        // The last item is the integer (count - 1) * 1000.
        ASSERT_TRUE(r.read(o.refs.back(), o));
        EXPECT_EQ(o.intValue, (count - 1) * 1000);
    }
}

// ================================================================ object level: reader

TEST(PropertyListReader, ReadsEveryObjectKind)
{
    // 0 array of everything, then one object of each kind.
    std::vector<RawObject> objects = {
        {hex("af1012"), {}},
        {hex("00"), {}},
        {hex("09"), {}},
        {hex("11fffe"), {}},
        {hex("13fffffffffffffffe"), {}},
        {hex("14ffffffffffffffff8000000000000000"), {}},
        {hex("140000000000000000fffffffffffffffe"), {}},
        {hex("223fc00000"), {}},
        {hex("23c004000000000000"), {}},
        {hex("3341d0000000000000"), {}},
        {hex("4300ff10"), {}},
        {hex("5f101061626364656667686970717273747576"), {}},
        {hex("62d83dde00"), {}},
        {hex("81abcd"), {}},
        {hex("c2"), {1, 2}},
        {hex("d1"), {16, 2}},
        {hex("5161"), {}},
        {hex("8f00000000000000000000000000000005"), {}},
        {hex("12ffffffff"), {}},
    };
    // Object 0 refers to all others, so its count is 18, the 0x12 in af 10 12.
    for (std::uint64_t i = 1; i < objects.size(); ++i)
        objects[0].refs.push_back(i);
    const QByteArray bytes = assemble(objects);
    BinaryPlistReader r;
    QString error;
    ASSERT_TRUE(r.open(bytes, &error)) << error.toStdString();
    EXPECT_EQ(r.objectCount(), objects.size());
    EXPECT_EQ(r.topObject(), 0u);

    using Kind = BinaryPlistReader::Kind;
    BinaryPlistReader::Object o;
    ASSERT_TRUE(r.read(0, o, &error)) << error.toStdString();
    EXPECT_EQ(o.kind, Kind::Array);
    EXPECT_EQ(o.count, objects.size() - 1);

    // Both the full read and the lighter kind() query must give the same kind for each object.
    auto readOk = [&](Ref ref) {
        EXPECT_TRUE(r.read(ref, o, &error)) << ref << ": " << error.toStdString();
        Kind k;
        EXPECT_TRUE(r.kind(ref, &k));
        EXPECT_EQ(k, o.kind);
        return o.kind;
    };
    EXPECT_EQ(readOk(1), Kind::Null);
    EXPECT_EQ(readOk(2), Kind::Bool);
    EXPECT_TRUE(o.boolValue);
    // Marker 11 is a two-byte integer, here 65534.
    EXPECT_EQ(readOk(3), Kind::Int);
    EXPECT_EQ(o.intValue, 0xfffe);
    // Eight bytes are signed: ff..fe is -2.
    EXPECT_EQ(readOk(4), Kind::Int);
    EXPECT_EQ(o.intValue, -2);
    EXPECT_FALSE(o.isUnsigned);
    // A sixteen-byte integer whose high half is all ones and whose low half has its top bit set is
    // read as that signed low half, here INT64_MIN.
    EXPECT_EQ(readOk(5), Kind::Int);
    EXPECT_EQ(o.intValue, kInt64Min);
    EXPECT_FALSE(o.isUnsigned);
    // With a zero high half and a low half above INT64_MAX the value comes back unsigned.
    EXPECT_EQ(readOk(6), Kind::Int);
    EXPECT_TRUE(o.isUnsigned);
    EXPECT_EQ(o.uintValue, kUInt64Max - 1);
    // Marker 22 is a four-byte float, widened to double; 3fc00000 is 1.5.
    EXPECT_EQ(readOk(7), Kind::Real);
    EXPECT_EQ(o.realValue, 1.5);
    EXPECT_EQ(readOk(8), Kind::Real);
    EXPECT_EQ(o.realValue, -2.5);
    // A date is an eight-byte double of seconds since 2001; 41d0000000000000 is 2^30.
    EXPECT_EQ(readOk(9), Kind::Date);
    EXPECT_EQ(o.realValue, 1073741824.0);
    EXPECT_EQ(readOk(10), Kind::Data);
    EXPECT_EQ(o.data, hex("00ff10"));
    EXPECT_EQ(readOk(11), Kind::String);
    EXPECT_EQ(o.string, QString("abcdefghipqrstuv"));
    // Two UTF-16 units, d83d de00, make one astral character.
    EXPECT_EQ(readOk(12), Kind::String);
    EXPECT_EQ(o.string, QString::fromUtf8("\xf0\x9f\x98\x80"));
    EXPECT_EQ(readOk(13), Kind::Uid);
    EXPECT_EQ(o.uid, 0xabcdu);
    // A set (c2) keeps its own kind here, with its refs in file order.
    EXPECT_EQ(readOk(14), Kind::Set);
    EXPECT_EQ(o.refs, (std::vector<Ref>{1, 2}));
    // Count is the number of pairs while refs holds the key then the value.
    EXPECT_EQ(readOk(15), Kind::Dictionary);
    EXPECT_EQ(o.count, 1u);
    EXPECT_EQ(o.refs, (std::vector<Ref>{16, 2}));
    // Marker 8f means sixteen bytes; the value 5 fits in the low half.
    EXPECT_EQ(readOk(17), Kind::Uid);
    EXPECT_EQ(o.uid, 5u);
    EXPECT_EQ(readOk(18), Kind::Int);
    EXPECT_EQ(o.intValue, 0xffffffffLL); // four-byte integers are unsigned

    // objectCount itself is the first number past the end.
    EXPECT_FALSE(r.read(static_cast<Ref>(objects.size()), o, &error));
    EXPECT_TRUE(error.contains("out of range")) << error.toStdString();
}

TEST(PropertyListReader, ReadsEveryOffsetAndReferenceWidth)
{
    // All 64 combinations of widths; the array refers to object 3 twice, so the integer 7 appears
    // twice in the result.
    for (int offsetSize = 1; offsetSize <= 8; ++offsetSize) {
        for (int refSize = 1; refSize <= 8; ++refSize) {
            SCOPED_TRACE(QString("offsets %1, refs %2").arg(offsetSize).arg(refSize).toStdString());
            const QByteArray bytes =
                assemble({{hex("d1"), {1, 2}}, {hex("516b"), {}}, {hex("a2"), {3, 3}}, {hex("1007"), {}}},
                         offsetSize, refSize);
            QString error;
            const auto v = plist::readBinary(bytes, &error);
            ASSERT_TRUE(v) << error.toStdString();
            EXPECT_EQ(*v, Value(Dictionary::create({{"k", Value(arrayOf({Value(7), Value(7)}))}})));
        }
    }
}

TEST(PropertyListReader, OpenRefusesAnythingButTheBinaryFormat)
{
    BinaryPlistReader r;
    QString error;
    // XML is refused with an error naming the expected magic, and the reader stays empty, so
    // read() and kind() on it fail too.
    EXPECT_FALSE(r.open(QByteArray("<?xml version=\"1.0\"?>"), &error));
    EXPECT_TRUE(error.contains("bplist00"));
    EXPECT_EQ(r.objectCount(), 0u);
    BinaryPlistReader::Object o;
    EXPECT_FALSE(r.read(0, o, &error));
    EXPECT_FALSE(r.kind(0, nullptr, &error));
    EXPECT_TRUE(plist::isBinaryPlist(assemble({{hex("09"), {}}})));
    // Only the full "bplist00" counts: another version or a prefix too short for the magic number
    // is not binary.
    EXPECT_FALSE(plist::isBinaryPlist("bplist01"));
    EXPECT_FALSE(plist::isBinaryPlist("bplist"));
}

// ================================================================ bad input

TEST(PropertyListReader, MalformedFilesFailCleanly)
{
    // Array [1, "a"]: objects at 8, 11 and 13, the offset table at 15 (08 0b 0d) and the trailer
    // at 18, 50 bytes in all.
    const QByteArray valid = assemble({{hex("a2"), {1, 2}}, {hex("1001"), {}}, {hex("5161"), {}}});
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* message;
    };
    // Each case breaks one thing in `valid` or builds a file with one fault; `message` is a piece
    // of the expected error. An empty message only asks for failure. Examples: five objects need
    // table bytes 15 to 19, past the trailer at 18. Offset 2 lies inside the header. Marker af 10
    // c8 announces 200 refs where two follow. Marker d3 needs six refs. A dictionary count of 2^62
    // means 2^63 refs for keys and values together. Sixteen bytes of ff..ff 00..01 are not a sign
    // extension.
    const std::vector<Case> cases = {
        {"empty", QByteArray(), "bplist00"},
        {"wrong magic", "xplist00" + valid.mid(8), "bplist00"},
        {"other version", "bplist01" + valid.mid(8), "unsupported"},
        {"truncated trailer", valid.left(30), "truncated"},
        {"header only", QByteArray("bplist00"), "truncated"},
        {"trailer cut short", valid.left(valid.size() - 5), ""},
        {"zero-width offsets", withTrailer(valid, TrailerField::OffsetSize, 0), "offset size 0"},
        {"nine-byte offsets", withTrailer(valid, TrailerField::OffsetSize, 9), "offset size 9"},
        {"zero-width refs", withTrailer(valid, TrailerField::RefSize, 0), "reference size 0"},
        {"nine-byte refs", withTrailer(valid, TrailerField::RefSize, 9), "reference size 9"},
        {"no objects", withTrailer(valid, TrailerField::NumObjects, 0), "no objects"},
        {"more objects than bytes", withTrailer(valid, TrailerField::NumObjects, std::uint64_t(1) << 40),
         "more than the data can hold"},
        {"offset table past trailer", withTrailer(valid, TrailerField::NumObjects, 5), "more than the data"},
        {"top out of range", withTrailer(valid, TrailerField::Top, 3), "top object"},
        {"huge top", withTrailer(valid, TrailerField::Top, kUInt64Max), "top object"},
        {"offset table out of bounds", withTrailer(valid, TrailerField::TableOffset, 1000), "offset table"},
        {"offset table inside header", withTrailer(valid, TrailerField::TableOffset, 3), "offset table"},
        {"huge offset table position", withTrailer(valid, TrailerField::TableOffset, kUInt64Max),
         "offset table"},
        {"object offset in header", withOffset(valid, 1, 2), "outside the object area"},
        {"object offset in offset table", withOffset(valid, 2, 200), "outside the object area"},
        {"ref out of range", assemble({{hex("a2"), {1, 5}}, {hex("1001"), {}}}), "reference 5 out of range"},
        {"truncated string", assemble({{hex("a1"), {1}}, {hex("5a6162"), {}}}), "runs past"},
        {"truncated int", assemble({{hex("a1"), {1}}, {hex("1301"), {}}}), "runs past"},
        {"truncated utf-16", assemble({{hex("63d83dde"), {}}}), "runs past"},
        {"truncated int128", assemble({{hex("140000"), {}}}), "runs past"},
        {"array count past end", assemble({{hex("af10c8"), {0, 0}}}), "runs past"},
        {"dict count past end", assemble({{hex("d3"), {0, 0}}}), "runs past"},
        {"huge count", assemble({{hex("4f137fffffffffffffff"), {}}}), "runs past"},
        {"huge utf-16 count", assemble({{hex("6f137fffffffffffffff"), {}}}), "runs past"},
        {"huge dict count", assemble({{hex("df134000000000000000"), {}}}), "runs past"},
        {"negative count", assemble({{hex("af13ffffffffffffffff"), {}}}), "negative count"},
        {"count not an integer", assemble({{hex("5f2340"), {}}}), "count is not an integer"},
        {"count as int128", assemble({{hex("5f1400"), {}}}), "count is not an integer"},
        {"cycle", assemble({{hex("a1"), {0}}}), "cycle"},
        {"indirect cycle", assemble({{hex("a1"), {1}}, {hex("d1"), {2, 0}}, {hex("5161"), {}}}), "cycle"},
        {"too deep", nestedArrays(plist::kMaxNestingDepth + 1), "deeper than"},
        {"int128 above 64 bits", assemble({{hex("140000000000000001ffffffffffffffff"), {}}}),
         "128-bit integer out of range"},
        {"int128 negative without sign", assemble({{hex("14ffffffffffffffff0000000000000001"), {}}}),
         "128-bit integer out of range"},
        {"uid above 64 bits", assemble({{hex("8f00000000000000010000000000000005"), {}}}), "UID out of range"},
        {"unknown marker", assemble({{hex("7100"), {}}}), "unknown marker 0x71"},
        {"fill byte", assemble({{hex("0f"), {}}}), "unknown marker 0x0f"},
        {"ordered set", assemble({{hex("b0"), {}}}), "unknown marker 0xb0"},
        {"16-byte real", assemble({{hex("24"), {}}}), "unknown marker 0x24"},
        {"32-byte int", assemble({{hex("15"), {}}}), "unknown marker 0x15"},
        {"short date", assemble({{hex("32"), {}}}), "unknown marker 0x32"},
        {"non-string key", assemble({{hex("d1"), {1, 1}}, {hex("1001"), {}}}), "not a string"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        // Each fault must give a non-empty error containing its piece.
        EXPECT_FALSE(plist::readBinary(c.bytes, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(error.contains(QLatin1String(c.message))) << error.toStdString();
        // The form-detecting reader refuses the same bytes, also when no error text is asked for.
        EXPECT_FALSE(plist::read(c.bytes, nullptr));
    }
    // The valid file the cases break, to be sure they fail for their own reason.
    EXPECT_EQ(plist::readBinary(valid), Value(arrayOf({Value(1), Value("a")})));
}

TEST(PropertyListReader, NestingUpToTheLimitReads)
{
    QString error;
    // Exactly kMaxNestingDepth arrays still read.
    auto v = plist::readBinary(nestedArrays(plist::kMaxNestingDepth), &error);
    ASSERT_TRUE(v) << error.toStdString();
    int depth = 0;
    // Counts arrays down the chain of first items.
    for (Value cur = *v; cur.isArray(); cur = cur.toArray()->value(0))
        ++depth;
    EXPECT_EQ(depth, plist::kMaxNestingDepth);
    // And it writes back, while one level more does not.
    EXPECT_FALSE(plist::writeBinary(*v).isEmpty());
    EXPECT_FALSE(plist::writeXml(*v).isEmpty());
    // One more level of wrapping exceeds the limit for both writers.
    const Value deeper(arrayOf({*v}));
    EXPECT_TRUE(plist::writeBinary(deeper, &error).isEmpty());
    EXPECT_TRUE(error.contains("deeper than"));
    EXPECT_TRUE(plist::writeXml(deeper, &error).isEmpty());
    EXPECT_TRUE(error.contains("deeper than"));
}

// ================================================================ Values: binary

TEST(PropertyListValues, BinaryRoundTripKeepsEveryKind)
{
    const Value sample = sampleValue(true);
    QString error;
    // The sample with fractional dates, which only the binary form keeps.
    const QByteArray bytes = plist::writeBinary(sample, &error);
    ASSERT_FALSE(bytes.isEmpty()) << error.toStdString();
    const auto back = plist::readBinary(bytes, &error);
    ASSERT_TRUE(back) << error.toStdString();
    EXPECT_EQ(*back, sample);
    // Equal is not enough for numbers: the kind must come back too.
    EXPECT_EQ(canonical(*back, true), canonical(sample, true));
    const auto ints = back->toDictionary()->value("ints").toArray();
    EXPECT_EQ(ints->at(0).type(), Value::Type::Int);
    // Index 13 is INT64_MIN and index 16 UINT64_MAX, which must come back as UInt.
    EXPECT_EQ(ints->at(13).type(), Value::Type::Int);
    EXPECT_EQ(ints->at(13).toInt64(), kInt64Min);
    EXPECT_EQ(ints->at(16).type(), Value::Type::UInt);
    EXPECT_EQ(ints->at(16).toUInt64(), kUInt64Max);
    // Index 6 is the fractional date -0.25, kept exactly.
    EXPECT_EQ(back->toDictionary()->value("dates").toArray()->at(6).toDate().secondsSince2001, -0.25);
    const auto uids = back->toDictionary()->value("uids").toArray();
    EXPECT_EQ(uids->at(3), uid(70000));
    // The number inside a read UID comes back as an Int.
    EXPECT_EQ(uids->at(3).toDictionary()->value("CF$UID").type(), Value::Type::Int);
    // Writing what was read gives the same bytes.
    EXPECT_EQ(plist::writeBinary(*back), bytes);
}

TEST(PropertyListValues, SharedContainersStaySharedAndUidsAreWrittenAsUids)
{
    const Value sample = sampleValue(false);
    const QByteArray bytes = plist::writeBinary(sample);
    const auto back = plist::readBinary(bytes);
    ASSERT_TRUE(back);
    const auto shared = back->toDictionary()->value("shared").toArray();
    ASSERT_EQ(shared->size(), 4u);
    // The array under "shared" holds the same array twice, then the same dictionary twice.
    EXPECT_TRUE(shared->at(0).isSameObject(shared->at(1)));
    EXPECT_TRUE(shared->at(2).isSameObject(shared->at(3)));
    EXPECT_FALSE(shared->at(0).isSameObject(shared->at(2)));

    // The one-key {"CF$UID": n} dictionaries went into the file as UID objects.
    BinaryPlistReader r;
    ASSERT_TRUE(r.open(bytes));
    std::size_t uids = 0;
    // kind() on every object number counts the UID objects without building Values.
    for (Ref i = 0; i < r.objectCount(); ++i) {
        BinaryPlistReader::Kind k;
        ASSERT_TRUE(r.kind(i, &k));
        uids += k == BinaryPlistReader::Kind::Uid;
    }
    // Five distinct UID numbers in the sample give five UID objects.
    EXPECT_EQ(uids, 5u);

    // Reading a UID twice gives two dictionaries, not one shared mutable one.
    const auto twice = plist::readBinary(assemble({{hex("a2"), {1, 1}}, {hex("8005"), {}}}));
    ASSERT_TRUE(twice);
    EXPECT_EQ(twice->toArray()->at(0), uid(5));
    // Equal but distinct dictionaries, so changing one leaves the other as it was.
    EXPECT_FALSE(twice->toArray()->at(0).isSameObject(twice->toArray()->at(1)));
}

TEST(PropertyListValues, DictionariesThatOnlyLookLikeUidsStayDictionaries)
{
    // A negative number, a text number, or a second key keeps each of these dictionaries from
    // being written as a UID.
    const Value v(arrayOf({Value(Dictionary::create({{"CF$UID", Value(-1)}})),
                           Value(Dictionary::create({{"CF$UID", Value("7")}})),
                           Value(Dictionary::create({{"CF$UID", Value(7)}, {"other", Value(1)}}))}));
    const auto back = plist::readBinary(plist::writeBinary(v));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, v);
    // Compared without the binary reading of CF$UID, so a dictionary turned into a UID would print
    // differently.
    EXPECT_EQ(canonical(*back, false), canonical(v, false));
}

TEST(PropertyListValues, ReadsSetsNullsFloatsAndUnsignedIntegers)
{
    // The top array holds a set, a null, a four-byte float (bf400000 is -0.75) and a sixteen-byte
    // unsigned integer.
    const QByteArray bytes = assemble({{hex("a4"), {1, 2, 3, 4}},
                                       {hex("c2"), {2, 3}},
                                       {hex("00"), {}},
                                       {hex("22bf400000"), {}},
                                       {hex("140000000000000000fffffffffffffff0"), {}}});
    const auto v = plist::readBinary(bytes);
    ASSERT_TRUE(v);
    const auto items = v->toArray();
    ASSERT_EQ(items->size(), 4u);
    // The set is read as an array of its members.
    EXPECT_EQ(items->at(0), Value(arrayOf({Value(), Value(-0.75)})));
    EXPECT_TRUE(items->at(1).isNull());
    EXPECT_EQ(items->at(2).type(), Value::Type::Real);
    EXPECT_EQ(items->at(3).type(), Value::Type::UInt);
    // fff..f0 is UINT64_MAX - 15.
    EXPECT_EQ(items->at(3).toUInt64(), kUInt64Max - 15);
    // A container referenced twice comes back as one shared container.
    const auto top = plist::readBinary(assemble({{hex("a2"), {1, 1}}, {hex("a1"), {2}}, {hex("09"), {}}}));
    ASSERT_TRUE(top);
    EXPECT_TRUE(top->toArray()->at(0).isSameObject(top->toArray()->at(1)));
}

TEST(PropertyListValues, ValuesWithoutAPropertyListFormFailToWrite)
{
    // An array holding itself and a dictionary reached again through its own array form the two
    // cycles.
    auto self = arrayOf({});
    self->append(Value(self));
    auto outer = Dictionary::create();
    auto inner = arrayOf({Value(outer)});
    outer->insert("loop", Value(inner));
    struct Case {
        const char* name;
        Value value;
        const char* message;
    };
    // Each value has no property list form somewhere in it; both writers must refuse it and name
    // the cause, for nested cases too.
    const std::vector<Case> cases = {
        {"null", Value(), "null value"},
        {"rect", Value(Rect{1, 2, 3, 4}), "rect value"},
        {"object", Value(OpaqueObject::create()), "object value"},
        {"link", Value::linkTo(Dictionary::create()), "link value"},
        {"null inside", Value(arrayOf({Value(1), Value()})), "null value"},
        {"rect inside", Value(Dictionary::create({{"r", Value(Rect{})}})), "rect value"},
        {"array containing itself", Value(self), "cycle"},
        {"indirect cycle", Value(outer), "cycle"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        EXPECT_TRUE(plist::writeBinary(c.value, &error).isEmpty());
        EXPECT_TRUE(error.contains(QLatin1String(c.message))) << error.toStdString();
        error.clear();
        EXPECT_TRUE(plist::writeXml(c.value, &error).isEmpty());
        EXPECT_TRUE(error.contains(QLatin1String(c.message))) << error.toStdString();
    }
    self->clear(); // break the cycles so the test does not leak
    outer->clear();
}

// ================================================================ Values: XML

TEST(PropertyListValues, HeavilySharedGraphsWriteAsBinaryButNotAsXml)
{
    // 40 levels of [a, a]: 80 containers, but 2^40 of them once XML writes each use out.
    Value v(arrayOf({Value("leaf")}));
    // Each level is a new two-item array whose items are both the previous level.
    for (int i = 0; i < 40; ++i)
        v = Value(arrayOf({v, v}));
    const QByteArray binary = plist::writeBinary(v);
    // The binary writer emits each container once, so the file stays small.
    EXPECT_LT(binary.size(), 1000);
    QString error;
    // XML has no references, so every use would be written out; the writer refuses with "too
    // large" rather than produce 2^40 leaves.
    EXPECT_TRUE(plist::writeXml(v, &error).isEmpty());
    EXPECT_TRUE(error.contains("too large")) << error.toStdString();
    // A little sharing is fine: each use is written out.
    const auto shared = arrayOf({Value(1)});
    const auto back = plist::readXml(plist::writeXml(Value(arrayOf({Value(shared), Value(shared)}))));
    ASSERT_TRUE(back);
    // The two uses come back equal but as separate arrays.
    EXPECT_EQ(*back, Value(arrayOf({Value(shared), Value(shared)})));
    EXPECT_FALSE(back->toArray()->at(0).isSameObject(back->toArray()->at(1)));
}

TEST(PropertyListValues, XmlRoundTripKeepsEveryKind)
{
    // The sample without fractions, since XML dates are whole seconds.
    const Value sample = sampleValue(false);
    QString error;
    const QByteArray xml = plist::writeXml(sample, &error);
    ASSERT_FALSE(xml.isEmpty()) << error.toStdString();
    // Both integer extremes and the dates in the years 1900 and 4001 are spelled out in full.
    EXPECT_TRUE(xml.contains("<integer>18446744073709551615</integer>"));
    EXPECT_TRUE(xml.contains("<integer>-9223372036854775808</integer>"));
    EXPECT_TRUE(xml.contains("<date>4001-01-01T00:00:00Z</date>"));
    EXPECT_TRUE(xml.contains("<date>1900-01-01T00:00:00Z</date>"));
    const auto back = plist::readXml(xml, &error);
    ASSERT_TRUE(back) << error.toStdString();
    // Compared both with == and in canonical form, so integer kinds and real bits must survive the
    // text form.
    EXPECT_EQ(*back, sample);
    EXPECT_EQ(canonical(*back, false), canonical(sample, false));
    // read() tells the forms apart.
    EXPECT_EQ(plist::read(xml), sample);
    EXPECT_EQ(plist::read(plist::writeBinary(sample)), sample);
}

TEST(PropertyListValues, XmlDatesKeepWholeSeconds)
{
    const auto back = plist::readXml(plist::writeXml(Value(arrayOf({Value(Date{10.75}), Value(Date{-0.25})}))));
    ASSERT_TRUE(back);
    // Fractions go downward: 10.75 becomes 10 and -0.25 becomes -1.
    EXPECT_EQ(back->toArray()->at(0).toDate().secondsSince2001, 10.0);
    EXPECT_EQ(back->toArray()->at(1).toDate().secondsSince2001, -1.0);
    QString error;
    // Dates whose year cannot be written in four digits are refused, as is NaN.
    EXPECT_TRUE(plist::writeXml(Value(Date{1e300}), &error).isEmpty());
    EXPECT_TRUE(error.contains("date out of range"));
    EXPECT_TRUE(plist::writeXml(Value(Date{std::nan("")}), &error).isEmpty());
    // Years before 1000 would come out without their leading zeros.
    EXPECT_TRUE(plist::writeXml(Value(Date{-50000000000.0}), &error).isEmpty());
    EXPECT_TRUE(error.contains("date out of range"));
    // A NUL character has no XML form, so the writer refuses it.
    EXPECT_TRUE(plist::writeXml(Value(QString("a") + QChar(0) + "b"), &error).isEmpty());
    EXPECT_TRUE(error.contains("NUL"));
}

TEST(PropertyListValues, ReadsXmlAsOtherWritersSpellIt)
{
    // Spellings other writers use: hexadecimal, signed and padded integers, special and exponent
    // reals, CDATA, a numeric character reference, a self-closing empty dictionary and a CF$UID
    // dictionary.
    const QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>negative</key><integer>-42</integer>
	<key>big</key><integer>9223372036854775808</integer>
	<key>real</key><real>2.5</real>
	<key>yes</key><true/>
	<key>date</key><date>2001-01-02T00:00:00Z</date>
	<key>data</key><data>AAEC</data>
	<key>escaped</key><string>&lt;a&gt; &amp; &#x1F600;</string>
	<key>cdata</key><string><![CDATA[x<y]]></string>
	<key>hex</key><integer>0x1F</integer>
	<key>signed</key><integer>+7</integer>
	<key>padded</key><integer> 12 </integer>
	<key>specials</key><array><real>nan</real><real>-infinity</real><real>1e3</real></array>
	<key>empty</key><dict/>
	<key>uid</key><dict><key>CF$UID</key><integer>3</integer></dict>
</dict>
</plist>)";
    QString error;
    const auto v = plist::readXml(xml, &error);
    ASSERT_TRUE(v) << error.toStdString();
    const auto d = v->toDictionary();
    EXPECT_EQ(d->value("negative").type(), Value::Type::Int);
    EXPECT_EQ(d->value("negative").toInt64(), -42);
    // 2^63 does not fit a signed integer, so it is read as UInt.
    EXPECT_EQ(d->value("big").type(), Value::Type::UInt);
    EXPECT_EQ(d->value("big").toUInt64(), std::uint64_t(1) << 63);
    EXPECT_EQ(d->value("real"), Value(2.5));
    EXPECT_EQ(d->value("yes"), Value(true));
    // One day after the 2001 reference is 86400 seconds.
    EXPECT_EQ(d->value("date"), Value(Date{86400.0}));
    EXPECT_EQ(d->value("data"), Value(hex("000102")));
    EXPECT_EQ(d->value("escaped"), Value(QString::fromUtf8("<a> & \xf0\x9f\x98\x80")));
    EXPECT_EQ(d->value("uid"), uid(3));
    EXPECT_EQ(d->value("cdata"), Value("x<y"));
    EXPECT_EQ(d->value("hex"), Value(31));
    EXPECT_EQ(d->value("signed"), Value(7));
    EXPECT_EQ(d->value("padded"), Value(12));
    const auto specials = d->value("specials").toArray();
    ASSERT_EQ(specials->size(), 3u);
    EXPECT_TRUE(std::isnan(specials->at(0).toDouble()));
    EXPECT_EQ(specials->at(1), Value(-std::numeric_limits<double>::infinity()));
    EXPECT_EQ(specials->at(2), Value(1000.0));
    EXPECT_EQ(d->value("empty"), Value(Dictionary::create()));
}

TEST(PropertyListValues, MalformedXmlFailsCleanly)
{
    // The loops run kMaxNestingDepth + 1 times, one array deeper than the limit allows.
    QByteArray deep = "<plist>";
    for (int i = 0; i <= plist::kMaxNestingDepth; ++i)
        deep += "<array>";
    for (int i = 0; i <= plist::kMaxNestingDepth; ++i)
        deep += "</array>";
    deep += "</plist>";
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* message;
    };
    // Each case is refused by readXml and by xmlToBinary with the same piece of error text, and
    // read() refuses it too. The date and integer cases hold spellings that must be refused rather
    // than read another way.
    const std::vector<Case> cases = {
        {"empty", QByteArray(), "empty"},
        {"garbage", QByteArray("garbage"), "well-formed"},
        {"binary garbage", QByteArray("\x00\x01\x02\xff", 4), "well-formed"},
        {"unclosed", QByteArray("<plist><array><string>a</string>"), "well-formed"},
        {"empty plist", QByteArray("<plist></plist>"), "well-formed"},
        {"unknown element", QByteArray("<plist><array><foo/></array></plist>"), "well-formed"},
        {"mismatched tags", QByteArray("<plist><array><string>a</string></dict></plist>"), "well-formed"},
        {"too deep", deep, "deeper than"},
        // What libplist alone would misread rather than refuse.
        {"garbage date", QByteArray("<plist><date>garbage</date></plist>"), "invalid date"},
        {"month 13", QByteArray("<plist><date>2001-13-01T00:00:00Z</date></plist>"), "invalid date"},
        {"hour 24", QByteArray("<plist><date>2001-01-01T24:00:00Z</date></plist>"), "invalid date"},
        {"date with fraction", QByteArray("<plist><date>2001-01-01T00:00:00.5Z</date></plist>"), "invalid date"},
        {"integer with trailing text", QByteArray("<plist><integer>12abc</integer></plist>"), "invalid integer"},
        {"empty integer", QByteArray("<plist><integer></integer></plist>"), "invalid integer"},
        {"leading zero (octal to libplist)", QByteArray("<plist><integer>010</integer></plist>"), "invalid integer"},
        {"integer above 64 bits", QByteArray("<plist><integer>18446744073709551616</integer></plist>"),
         "invalid integer"},
        {"integer below INT64_MIN", QByteArray("<plist><integer>-9223372036854775809</integer></plist>"),
         "invalid integer"},
        {"real with a comma", QByteArray("<plist><real>1,5</real></plist>"), "invalid real"},
        {"bad base64", QByteArray("<plist><data>!!!</data></plist>"), "invalid base64"},
        {"key without value", QByteArray("<plist><dict><key>a</key></dict></plist>"), "key without a value"},
        {"two keys", QByteArray("<plist><dict><key>a</key><key>b</key></dict></plist>"), "key without a value"},
        {"value without key", QByteArray("<plist><dict><integer>1</integer></dict></plist>"), "value without a key"},
        {"key in array", QByteArray("<plist><array><key>a</key></array></plist>"), "unknown element <key>"},
        {"second root", QByteArray("<plist><true/><false/></plist>"), "more than one root value"},
        {"trailing content", QByteArray("<plist><true/></plist>trailing"), "well-formed"},
        {"text in array", QByteArray("<plist><array>loose<true/></array></plist>"), "text outside a value"},
        {"text inside true", QByteArray("<plist><true>yes</true></plist>"), "text inside"},
        {"element inside string", QByteArray("<plist><string>a<b/></string></plist>"), "well-formed"},
        {"NUL character", QByteArray("<plist><string>a&#0;b</string></plist>"), "well-formed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        EXPECT_FALSE(plist::readXml(c.bytes, &error));
        EXPECT_TRUE(error.contains(QLatin1String(c.message))) << error.toStdString();
        error.clear();
        EXPECT_TRUE(plist::xmlToBinary(c.bytes, &error).isEmpty());
        EXPECT_TRUE(error.contains(QLatin1String(c.message))) << error.toStdString();
        EXPECT_FALSE(plist::read(c.bytes));
    }
}

TEST(PropertyListValues, XmlToBinaryKeepsUidsAndValues)
{
    // A keyed-archive shaped document whose CF$UID dictionaries must become UID objects in binary
    // form.
    const QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
	<key>$archiver</key><string>NSKeyedArchiver</string>
	<key>$objects</key>
	<array>
		<string>$null</string>
		<dict><key>NS.string</key><string>hi</string><key>$class</key><dict><key>CF$UID</key><integer>2</integer></dict></dict>
		<dict><key>$classname</key><string>NSMutableString</string></dict>
	</array>
	<key>$top</key><dict><key>root</key><dict><key>CF$UID</key><integer>1</integer></dict></dict>
	<key>$version</key><integer>100000</integer>
</dict>
</plist>)";
    QString error;
    const QByteArray bytes = plist::xmlToBinary(xml, &error);
    ASSERT_FALSE(bytes.isEmpty()) << error.toStdString();
    BinaryPlistReader r;
    ASSERT_TRUE(r.open(bytes, &error)) << error.toStdString();
    BinaryPlistReader::Object top, o;
    // The top dictionary has four pairs, so refs holds four key refs followed by four value refs.
    ASSERT_TRUE(r.read(r.topObject(), top));
    ASSERT_EQ(top.kind, BinaryPlistReader::Kind::Dictionary);
    ASSERT_EQ(top.count, 4u);
    // The third key, checked by its text below.
    ASSERT_TRUE(r.read(top.refs[2], o)); // "$top"
    EXPECT_EQ(o.string, "$top");
    // The value paired with the third key, four places after it.
    ASSERT_TRUE(r.read(top.refs[4 + 2], o)); // {"root": UID 1}
    ASSERT_EQ(o.kind, BinaryPlistReader::Kind::Dictionary);
    // The one-key dictionary's value ref follows its key ref.
    ASSERT_TRUE(r.read(o.refs[1], o));
    EXPECT_EQ(o.kind, BinaryPlistReader::Kind::Uid);
    EXPECT_EQ(o.uid, 1u);
    // Seen as Values, both forms are the same plist.
    EXPECT_EQ(plist::readBinary(bytes), plist::readXml(xml));

    const QByteArray sampleXml = plist::writeXml(sampleValue(false));
    // Converting the sample's XML straight to binary reads the same as reading the XML.
    EXPECT_EQ(plist::readBinary(plist::xmlToBinary(sampleXml)), plist::readXml(sampleXml));
}

// ================================================================ interop with plistlib

TEST(PropertyListInterop, ReadsWhatPlistlibWrites)
{
    // The script builds its own sample in binary form; the indexes below refer to that list, not
    // to sampleValue.
    const QByteArray bytes = plistlibWrite({"sample"});
    ASSERT_TRUE(plist::isBinaryPlist(bytes));
    QString error;
    const auto v = plist::readBinary(bytes, &error);
    ASSERT_TRUE(v) << error.toStdString();
    // Our reading of plistlib's file must print as plistlib's own reading of it.
    EXPECT_EQ(canonical(*v, true), plistlibDump(bytes));

    const auto d = v->toDictionary();
    const auto ints = d->value("ints").toArray();
    EXPECT_EQ(ints->at(12), Value(kInt64Min));
    EXPECT_EQ(ints->at(14).type(), Value::Type::UInt);
    EXPECT_EQ(ints->at(15), Value(kUInt64Max));
    EXPECT_EQ(d->value("date"), Value(Date{611411696.5}));
    EXPECT_EQ(d->value("old date"), Value(Date{-3187296000.0}));
    EXPECT_EQ(d->value("astral"), Value(QString::fromUtf8("smile \xf0\x9f\x98\x80!")));
    EXPECT_EQ(d->value("uids"), Value(arrayOf({uid(0), uid(255), uid(256), uid(70000), uid(8589934592)})));
    const auto shared = d->value("shared twice").toArray();
    EXPECT_TRUE(shared->at(0).isSameObject(shared->at(1)));
    EXPECT_TRUE(shared->at(2).isSameObject(shared->at(3)));
    EXPECT_EQ(d->value("many strings").toArray()->size(), 300u);
}

TEST(PropertyListInterop, ReadsPlistlibFilesWithWideReferences)
{
    // 70000 integers need wider references.
    const QByteArray bytes = plistlibWrite({"wide", "70000"});
    const auto v = plist::readBinary(bytes);
    ASSERT_TRUE(v);
    const auto items = v->toArray();
    ASSERT_EQ(items->size(), 70000u);
    // Every 997th item is checked; each item equals its index.
    for (std::size_t i = 0; i < items->size(); i += 997)
        EXPECT_EQ(items->at(i), Value(static_cast<std::int64_t>(i)));
}

TEST(PropertyListInterop, PlistlibReadsWhatWeWrite)
{
    const Value sample = sampleValue(true);
    const QByteArray binary = plist::writeBinary(sample);
    // Binary form with fractional dates, then XML without, each read by plistlib and compared in
    // the matching canonical form.
    EXPECT_EQ(plistlibDump(binary), canonical(sample, true));

    const Value xmlSample = sampleValue(false);
    const QByteArray xml = plist::writeXml(xmlSample);
    EXPECT_EQ(plistlibDump(xml), canonical(xmlSample, false));

    // Three-byte references and offsets, which only some writers use.
    auto many = arrayOf({});
    for (int i = 0; i < 70000; ++i)
        many->append(Value(QString::number(i)));
    const QByteArray wide = plist::writeBinary(Value(many));
    // 70001 objects (the strings "0" to "69999" and the array) need three-byte references.
    EXPECT_EQ(static_cast<int>(wide.at(wide.size() - 25)), 3);
    EXPECT_EQ(plistlibDump(wide), canonical(Value(many), true));
}

// ================================================================ size

TEST(PropertyListValues, LargeDocumentsWriteAndRead)
{
    constexpr int kRecords = 200000;
    auto records = arrayOf({});
    records->reserve(kRecords);
    // Each record has a distinct title, index and date, and the same "login" value and four keys.
    for (int i = 0; i < kRecords; ++i) {
        auto r = Dictionary::create();
        r->insert("title", Value(QStringLiteral("record %1").arg(i)));
        r->insert("index", Value(i));
        r->insert("changed", Value(Date{600000000.0 + i}));
        r->insert("kind", Value("login"));
        records->append(Value(r));
    }
    QString error;
    const QByteArray bytes = plist::writeBinary(Value(records), &error);
    ASSERT_FALSE(bytes.isEmpty()) << error.toStdString();
    const auto back = plist::readBinary(bytes, &error);
    ASSERT_TRUE(back) << error.toStdString();
    const auto items = back->toArray();
    ASSERT_EQ(items->size(), static_cast<std::size_t>(kRecords));
    // A sample of records from the start, middle and end.
    for (int i : {0, 1, 99999, kRecords - 1})
        EXPECT_EQ(items->at(i), records->at(i));
    // Equal strings are written once: the shared "login" value and the four keys.
    BinaryPlistReader r;
    ASSERT_TRUE(r.open(bytes));
    // With the keys and "login" shared, a record costs its dictionary, title, index and date:
    // about four objects, against nine if every string were written each time.
    EXPECT_LT(r.objectCount(), static_cast<std::size_t>(kRecords) * 5);
}

// ================================================================ stored inputs

// Reads a file; whatever reads must write back and read again as the same graph (compared
// through the writer's bytes, which stays linear for heavily shared graphs).
void checkStoredInput(const QString& path, bool mustRead)
{
    // Seeds must read; fuzz files may fail but then must give an error. Whatever reads must write,
    // read back and write the same bytes again.
    SCOPED_TRACE(path.toStdString());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QString error;
    const auto v = plist::read(bytes, &error);
    if (!v) {
        EXPECT_FALSE(mustRead) << error.toStdString();
        EXPECT_FALSE(error.isEmpty());
        return;
    }
    const QByteArray again = plist::writeBinary(*v, &error);
    if (again.isEmpty()) {
        // Only a null object has no way back.
        EXPECT_TRUE(error.contains("null value")) << error.toStdString();
        return;
    }
    const auto back = plist::readBinary(again, &error);
    ASSERT_TRUE(back) << error.toStdString();
    EXPECT_EQ(plist::writeBinary(*back), again);
    // For XML input, converting straight to binary must give the same graph as reading it as a
    // Value.
    if (!plist::isBinaryPlist(bytes)) {
        const auto viaBinary = plist::readBinary(plist::xmlToBinary(bytes));
        ASSERT_TRUE(viaBinary);
        EXPECT_EQ(plist::writeBinary(*viaBinary), again);
    }
}

QStringList filesIn(const QString& folder)
{
    // QDir lists nothing for a missing folder, so the seed test's minimum count catches a folder
    // that is not there.
    QDir dir(QStringLiteral(KEYMORA_TEST_DATA_DIR "/plist/") + folder);
    QStringList paths;
    for (const QString& name : dir.entryList(QDir::Files))
        paths.append(dir.filePath(name));
    return paths;
}

TEST(PropertyListStoredInputs, SeedFilesRead)
{
    const QStringList files = filesIn("seeds");
    EXPECT_GE(files.size(), 10);
    for (const QString& path : files)
        checkStoredInput(path, true);
}

// Any file that reads must also pass the round trip.
TEST(PropertyListStoredInputs, FuzzFindingsFailCleanlyOrRoundTrip)
{
    for (const QString& path : filesIn("fuzz"))
        checkStoredInput(path, false);
}

// A file's first bytes tell whether it may be a property list: the binary magic number, or an
// XML root element (<plist>, or a <dict> alone) after what may come before it. Anything else
// is not one: a file of zeros or random bytes, a text, markup that is not a property list's, a
// root the head does not reach (a comment that does not end in it, white space alone), a
// file too short for the magic number, XML in UTF-16 (which the XML reader does not take).
TEST(PropertyListHead, MayBeginOnlyAsABinaryOrXmlPropertyList)
{
    // `head` is the first bytes of a file and `may` whether they may begin a property list.
    struct Case {
        QByteArray head;
        bool may;
    };
    const Case cases[] = {
        {QByteArray("bplist00\xD1\x01\x02", 11), true},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">",
         true},
        {"\xEF\xBB\xBF\n  <!-- made by hand -->\t<plist>", true},
        {"\r\n<dict><key>$archiver</key>", true},
        {"<plist/>", true},
        {"bplist0", false},
        {"bplist01", false},
        {QByteArray(4096, '\0'), false},
        {QByteArray(4096, ' '), false},
        {"", false},
        {"<?xml version=\"1.0\"?><html>", false},
        {"<plistx>", false},
        {"<plist", false},
        {"<!-- " + QByteArray(4000, 'x'), false},
        {"<\x8F\x13\xC4\x7A\x01\xEE", false},
        {QByteArray("\xFF\xFE<\0?\0x\0", 8), false},
        {"name,password\nbank,secret\n", false},
        {"\x8F\x13\xC4\x7A\x01\xEE<plist>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.head.toHex().toStdString());
        // The head is printed in hex in the trace, since several cases hold bytes that do not
        // print.
        EXPECT_EQ(plist::mayBeginPropertyList(c.head), c.may);
    }
}

} // namespace

// The Value reader decodes each object once, also when the offset table gives it several
// numbers, and refuses past its budget a file whose distinct objects overlap to amplify.
TEST(PropertyListValues, SharedOrOverlappingObjectsReadOnceOrAreRefused)
{
    // `shape` names the generated file, `n` its size parameter, and `reads` whether the Value
    // reader must accept it.
    struct Case {
        const char* shape;
        int n;
        bool reads;
    };
    const Case cases[] = {
        {"exponential", 24, true}, // as plain property lists the arrays are shared containers
        {"shared-offsets", 16000, true},
        {"shared-numbers", 16000, true},
        {"overlapping", 16000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        const QByteArray bytes = hostile_archives::make(QLatin1String(c.shape), c.n);
        ASSERT_FALSE(bytes.isEmpty());
        QString error;
        plist::ReadCost cost;
        const auto value = plist::readBinary(bytes, &error, &cost);
        EXPECT_EQ(value.has_value(), c.reads) << error.toStdString();
        // The reader never spends past its budget, even on the refused case.
        EXPECT_LE(cost.spent, cost.budget);
        // The budget is set by the file's size alone.
        EXPECT_EQ(cost.budget, plist::readBudgetFor(static_cast<std::size_t>(bytes.size())));
    }
}

TEST(PropertyListReader, AsciiStringsWithHighBytesAreInvalid)
{
    for (const int byte : {0x00, 0x41, 0x7F, 0x80, 0xE9, 0xFF}) {
        SCOPED_TRACE(byte);
        const QByteArray bytes = hostile_archives::make(QStringLiteral("ascii-high-byte"), byte);
        ASSERT_FALSE(bytes.isEmpty());
        QString error;
        const auto value = plist::readBinary(bytes, &error);
        // Bytes up to 0x7F, NUL included, are ASCII and read as one character each.
        if (byte <= 0x7F) {
            ASSERT_TRUE(value) << error.toStdString();
            EXPECT_EQ(value->toString(), QStringLiteral("caf%1 au lait").arg(QChar(byte)));
        } else {
            EXPECT_FALSE(value);
            // Higher bytes are refused with the byte in lowercase hex, 0xe9 for 233.
            EXPECT_TRUE(error.contains(QStringLiteral("0x%1").arg(byte, 2, 16))) << error.toStdString();
        }
    }
}
