/*
 * Reads and writes property lists in the binary format and in XML, and converts between them and
 * Value trees. BinaryPlistWriter numbers each object in the order it is added and keeps its bytes
 * in a stream, with references in native width and repeated scalars and strings found through
 * lookup tables. layOut then fixes the reference and offset widths, and writeTo streams the file
 * through a staged block, moving containers filled into reserved slots to their numbers' places.
 * BinaryPlistReader checks a file's trailer once in open, then decodes single objects on demand,
 * charging each read against a budget when one is set. BinaryValueReader and BinaryValueWriter
 * walk Values against these two, sharing repeated containers and refusing cycles and deep nesting.
 * XML goes through libplist: XmlValidator checks the grammar before parsing, and XmlReader and
 * XmlWriter map nodes, patching what libplist's accessors cannot carry.
 */
#include "platform/archive/property_list.h"

#include "platform/files/byte_array_sink.h"

#include <plist/plist.h>

#include <QRegularExpression>
#include <QtEndian>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <unordered_map>

namespace plist {

namespace {

// The reader accepts only these eight bytes as a header. read() sends anything starting with the
// first six to the binary reader, so another version gets the "unsupported version" message rather
// than an XML parse error.
constexpr char kMagic[] = "bplist00";
constexpr std::size_t kHeaderSize = 8;
// The trailer fills the file's last 32 bytes: six unused, the offset and reference widths, then
// the object count, the top object and the offset table's position, each as 8 big-endian bytes.
constexpr std::size_t kTrailerSize = 32;
// Room left after a written file, so that a caller that encrypts it where it is (a save pads
// it by up to one cipher block) moves nothing.
constexpr std::size_t kFileSpareBytes = 16;

// Object markers (high nibble) of the binary format.
enum Marker : std::uint8_t {
    // Markers whose high nibble is 0 are single bytes: 0x00 is null, 0x08 false and 0x09 true.
    // kindOfMarker refuses any other byte of this group.
    kMarkerSimple = 0x0,
    kMarkerInt = 0x1,
    kMarkerReal = 0x2,
    kMarkerDate = 0x3,
    kMarkerData = 0x4,
    kMarkerAscii = 0x5,
    kMarkerUtf16 = 0x6,
    // A UID's low nibble is its byte count minus one, so 0x80 is followed by one byte and 0x8F by
    // sixteen.
    kMarkerUid = 0x8,
    // Only in the writer's own stream, never in a file: a string whose text the caller keeps
    // (addDistinctKeptString), written out as kMarkerAscii or kMarkerUtf16.
    kMarkerKeptAscii = 0x7,
    kMarkerKeptUtf16 = 0x9,
    kMarkerArray = 0xA,
    // kindOfMarker reads a high nibble of 0xC as a set; the writer's add calls here make only
    // arrays and dictionaries.
    kMarkerSet = 0xC,
    kMarkerDict = 0xD,
};

// A null error pointer means the caller does not want the message.
void setError(QString* error, const QString& message)
{
    if (error)
        *error = message;
}

// The fewest bytes (1..8) that hold v.
int byteWidth(std::uint64_t v)
{
    // Counts whole bytes of v: 300 (0x12C) has a nonzero second byte and a zero third, so it takes
    // 2; 0 takes 1.
    int n = 1;
    while (n < 8 && (v >> (8 * n)) != 0)
        ++n;
    return n;
}

// Integer objects come in 1, 2, 4 or 8 bytes; returns the power of two.
int intObjectLog2(std::uint64_t v)
{
    // Unlike byteWidth, this only gives 1, 2, 4 or 8 bytes, because the format has no three-byte
    // integer: 300 gives 1 (two bytes) and 70000 gives 2 (four bytes).
    if (v <= 0xFF)
        return 0;
    if (v <= 0xFFFF)
        return 1;
    if (v <= 0xFFFFFFFFu)
        return 2;
    return 3;
}

// Writes the low `width` bytes of v, most significant first, and gives the byte after them. Any
// bytes of v above `width` are dropped.
std::uint8_t* putBE(std::uint8_t* p, std::uint64_t v, int width)
{
    for (int i = width - 1; i >= 0; --i)
        *p++ = static_cast<std::uint8_t>(v >> (8 * i));
    return p;
}

// Writes a marker with its count: a count under 15 goes in the low nibble, otherwise the nibble is
// 0xF and an integer object follows. An array (0xA) of 20 items gives 0xAF, 0x10, 0x14; one of 300
// gives 0xAF, 0x11, 0x01, 0x2C. The longest form is 10 bytes, which is why callers pass 10-byte
// buffers.
std::uint8_t* putMarker(std::uint8_t* p, std::uint8_t type, std::uint64_t count)
{
    if (count < 15) {
        *p++ = static_cast<std::uint8_t>((type << 4) | count);
        return p;
    }
    *p++ = static_cast<std::uint8_t>((type << 4) | 0xF);
    const int log2 = intObjectLog2(count);
    *p++ = static_cast<std::uint8_t>((kMarkerInt << 4) | log2);
    return putBE(p, count, 1 << log2);
}

// Reads `width` big-endian bytes as an unsigned number. Going through memcpy into a word keeps an
// unaligned position in the file from being loaded as if it were aligned.
std::uint64_t readBE(const std::uint8_t* p, int width)
{
    // The widths of offsets, references and counts of a large file are mostly whole words:
    // those are loaded at once rather than byte by byte (a million times per document).
    switch (width) {
    case 1: return p[0];
    case 2: {
        std::uint16_t v;
        std::memcpy(&v, p, sizeof v);
        return qFromBigEndian(v);
    }
    case 4: {
        std::uint32_t v;
        std::memcpy(&v, p, sizeof v);
        return qFromBigEndian(v);
    }
    case 8: {
        std::uint64_t v;
        std::memcpy(&v, p, sizeof v);
        return qFromBigEndian(v);
    }
    // Offset and reference widths come from byteWidth, so widths of 3, 5, 6 and 7 bytes also reach
    // here and are read byte by byte.
    default: {
        std::uint64_t v = 0;
        for (int i = 0; i < width; ++i)
            v = (v << 8) | p[i];
        return v;
    }
    }
}

// The marker of the object at `s` and what follows it: its count (or, for a scalar of fixed
// size, the low nibble) and the bytes of marker and count together.
struct MarkerHead {
    int type;
    int low;
    std::uint64_t count;
    std::size_t size;
};

// Reads only the writer's own stream, so it checks no bound. For arrays and dictionaries, `count`
// is the element count, and the native-width references start `size` bytes in. For a kept string,
// the caller's text address follows instead of the text.
MarkerHead markerHead(const std::uint8_t* s)
{
    MarkerHead head{s[0] >> 4, s[0] & 0xF, static_cast<std::uint64_t>(s[0] & 0xF), 1};
    const bool counted = head.type == kMarkerData || head.type == kMarkerAscii
                         || head.type == kMarkerUtf16 || head.type == kMarkerArray
                         || head.type == kMarkerDict || head.type == kMarkerKeptAscii
                         || head.type == kMarkerKeptUtf16;
    // Other types keep the nibble in `low` as a width code with a size of 1: 0x13 is an 8-byte
    // integer, whose 8 payload bytes writeTo adds itself.
    if (counted && head.low == 0xF) {
        const int width = 1 << (s[1] & 0xF);
        head.count = readBE(s + 2, width);
        head.size = 2 + static_cast<std::size_t>(width);
    }
    return head;
}

// The bits rather than the value serve as the table key, so 0.0 and -0.0 stay separate objects,
// and a NaN, which never equals itself, still finds an earlier one with the same bits.
std::uint64_t doubleBits(double d)
{
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}

// One unit of 0x80 or above sends the whole string to UTF-16. Otherwise it is written one byte a
// unit.
bool isAscii(const char16_t* units, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        if (units[i] >= 0x80)
            return false;
    return true;
}

// Writes a string's text as the file spells it, one byte a unit (ASCII) or big-endian UTF-16;
// gives the end.
std::uint8_t* putText(std::uint8_t* p, const char16_t* units, std::size_t count, bool ascii)
{
    // The ASCII branch keeps only each unit's low byte, so callers pass `ascii` only as isAscii
    // gave it.
    if (ascii) {
        for (std::size_t i = 0; i < count; ++i)
            *p++ = static_cast<std::uint8_t>(units[i]);
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            *p++ = static_cast<std::uint8_t>(units[i] >> 8);
            *p++ = static_cast<std::uint8_t>(units[i]);
        }
    }
    return p;
}

double bitsToDouble(std::uint64_t bits)
{
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// Stores a * b only when the product fits in size_t. When it returns false, *out is left
// unchanged.
bool checkedMul(std::size_t a, std::size_t b, std::size_t* out)
{
    if (a != 0 && b > std::numeric_limits<std::size_t>::max() / a)
        return false;
    *out = a * b;
    return true;
}

// The same rule for a 64-bit sum: false when a + b would wrap, with *out left unchanged.
bool checkedAdd(std::uint64_t a, std::uint64_t b, std::uint64_t* out)
{
    if (b > std::numeric_limits<std::uint64_t>::max() - a)
        return false;
    *out = a + b;
    return true;
}

} // namespace

// ================================================================ BinaryPlistWriter

BinaryPlistWriter::BinaryPlistWriter() = default;

// Keeps only the first message, so what finish reports names the earliest problem, not one that
// followed from it.
void BinaryPlistWriter::fail(const QString& message)
{
    if (m_error.isEmpty())
        m_error = message;
}

// On failure the number given is 0, which is a real object's number. What keeps it from being used
// is m_error, which makes layOut refuse the whole list.
Ref BinaryPlistWriter::newObject()
{
    // Ref is 32 bits wide; UINT32_MAX stays free as the "none" marker of m_true / m_false.
    if (m_count >= UINT32_MAX - 1) {
        fail(QStringLiteral("too many objects for one property list"));
        return 0;
    }
    return static_cast<Ref>(m_count++);
}

// Copies a complete fixed-size encoding into the stream and gives it the next number. All its
// bytes count toward the file size, since a scalar has no references to widen.
Ref BinaryPlistWriter::pushScalar(const std::uint8_t* bytes, std::size_t n)
{
    std::uint64_t position = 0;
    std::memcpy(m_stream.append(n, &position), bytes, n);
    m_fixedBytes += n;
    return newObject();
}

// Each boolean is written at most once. m_true and m_false hold UINT32_MAX until the first call
// for that value, then the object's number. 0x09 is true and 0x08 false, as kindOfMarker reads
// them.
Ref BinaryPlistWriter::addBool(bool b)
{
    Ref& slot = b ? m_true : m_false;
    if (slot == UINT32_MAX) {
        const std::uint8_t marker = b ? 0x09 : 0x08;
        slot = pushScalar(&marker, 1);
    }
    return slot;
}


// `encode` writes the whole object, marker and payload, into the buffer and gives its end. The
// table is told m_count, the number pushScalar's newObject will give next, so no object may be
// made between the lookup and the push.
template <typename Encode>
Ref BinaryPlistWriter::uniqueScalar(IntTable32& table, std::uint64_t key, Encode encode)
{
    // The object about to be made is the next one, so one probe both finds and records it.
    if (const std::uint32_t* known = table.findOrInsert(key, static_cast<Ref>(m_count)))
        return *known;
    // The longest encoding is addUInt's: a marker and two 8-byte halves, 17 bytes.
    std::uint8_t buffer[17];
    return pushScalar(buffer, static_cast<std::size_t>(encode(buffer) - buffer));
}

// Integers are keyed by their two's-complement bits, so -1 and the unsigned 2^64 - 1 share a key.
// addUInt keeps values above INT64_MAX in a table of their own for that reason.
Ref BinaryPlistWriter::addInt(std::int64_t n)
{
    return uniqueScalar(m_ints, static_cast<std::uint64_t>(n), [&](std::uint8_t* p) {
        if (n < 0) {
            // Negative values only exist in the signed 8-byte form.
            *p++ = (kMarkerInt << 4) | 3;
            return putBE(p, static_cast<std::uint64_t>(n), 8);
        }
        // Non-negative values take the smallest of 1, 2, 4 or 8 bytes: 300 is written 0x11, 0x01,
        // 0x2C.
        const int log2 = intObjectLog2(static_cast<std::uint64_t>(n));
        *p++ = static_cast<std::uint8_t>((kMarkerInt << 4) | log2);
        return putBE(p, static_cast<std::uint64_t>(n), 1 << log2);
    });
}

// Values up to INT64_MAX are plain integers and share addInt's objects, so 5 given signed or
// unsigned becomes one object.
Ref BinaryPlistWriter::addUInt(std::uint64_t n)
{
    if (n <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return addInt(static_cast<std::int64_t>(n));
    return uniqueScalar(m_uints, n, [&](std::uint8_t* p) {
        // The 16-byte form with a zero high half is how the format spells values above INT64_MAX.
        *p++ = (kMarkerInt << 4) | 4;
        p = putBE(p, 0, 8);
        return putBE(p, n, 8);
    });
}

// Always the 8-byte form (low nibble 3), even where a 4-byte float would hold the value exactly.
Ref BinaryPlistWriter::addReal(double d)
{
    const std::uint64_t bits = doubleBits(d);
    return uniqueScalar(m_reals, bits, [&](std::uint8_t* p) {
        *p++ = (kMarkerReal << 4) | 3;
        return putBE(p, bits, 8);
    });
}

// Dates have their own table: a date and a real with the same bits are different objects with
// different markers.
Ref BinaryPlistWriter::addDate(double secondsSince2001)
{
    const std::uint64_t bits = doubleBits(secondsSince2001);
    return uniqueScalar(m_dates, bits, [&](std::uint8_t* p) {
        *p++ = (kMarkerDate << 4) | 3;
        return putBE(p, bits, 8);
    });
}

// Only the marker and count go into the stream. writeTo writes the payload from m_data, in the
// order data objects were added.
Ref BinaryPlistWriter::addData(const QByteArray& data)
{
    // Held as a shared reference and copied once, into the finished file: a document's
    // encrypted parts are most of its size.
    std::uint8_t header[10];
    const auto length = static_cast<std::uint64_t>(data.size());
    const std::size_t n = static_cast<std::size_t>(putMarker(header, kMarkerData, length) - header);
    std::uint64_t position = 0;
    std::memcpy(m_stream.append(n, &position), header, n);
    // The payload counts toward the file size here, although it is not in the stream, so layOut's
    // offsets allow for it.
    m_fixedBytes += n + length;
    m_data.push_back(DataPiece{data, {}, length});
    return newObject();
}

// `source` is called once, during writeTo, with a sink, and must write exactly `size` bytes to it;
// any other count fails the write. Nothing of the payload is held until then.
Ref BinaryPlistWriter::addDataFrom(std::uint64_t size, DataSource source)
{
    std::uint8_t header[10];
    const std::size_t n = static_cast<std::size_t>(putMarker(header, kMarkerData, size) - header);
    std::uint64_t position = 0;
    std::memcpy(m_stream.append(n, &position), header, n);
    m_fixedBytes += n + size;
    m_data.push_back(DataPiece{{}, std::move(source), size});
    return newObject();
}

// The table maps a string to the number it was given. m_count is offered as the number the new
// object is about to get, which pushString's newObject then gives it.
Ref BinaryPlistWriter::addString(const QString& s)
{
    if (const std::uint32_t* known = m_strings.findOrInsert(s, static_cast<std::uint32_t>(m_count)))
        return static_cast<Ref>(*known);
    return addDistinctString(s);
}

// Skips the lookup: each call makes a new object even for a text seen before. The text is not
// recorded either, so a later addString of it makes another object.
Ref BinaryPlistWriter::addDistinctString(const QString& s)
{
    const char16_t* units = reinterpret_cast<const char16_t*>(s.constData());
    const std::size_t count = static_cast<std::size_t>(s.size());
    return pushString(units, count, isAscii(units, count));
}

// Writes marker, count and text in one append. A UTF-16 text takes two bytes a unit, big-endian,
// as the file spells it.
Ref BinaryPlistWriter::pushString(const char16_t* units, std::size_t count, bool ascii)
{
    std::uint8_t marker[10];
    const std::size_t markerSize = static_cast<std::size_t>(
        putMarker(marker, ascii ? kMarkerAscii : kMarkerUtf16, count) - marker);
    const std::size_t n = markerSize + (ascii ? count : 2 * count);
    std::uint64_t position = 0;
    std::uint8_t* p = m_stream.append(n, &position);
    std::memcpy(p, marker, markerSize);
    putText(p + markerSize, units, count, ascii);
    m_fixedBytes += n;
    return newObject();
}

// Stores the address of s's text in the stream instead of the text; writeTo copies the text out at
// the end, so s must stay alive and unchanged until then. As with addDistinctString, no lookup is
// made.
Ref BinaryPlistWriter::addDistinctKeptString(const QString& s)
{
    const char16_t* units = reinterpret_cast<const char16_t*>(s.constData());
    const std::size_t count = static_cast<std::size_t>(s.size());
    const bool ascii = isAscii(units, count);
    // Where the text is takes a pointer's room: a shorter text is copied as usual.
    const std::size_t textBytes = ascii ? count : 2 * count;
    // A text of no more bytes than an address (eight ASCII units or four UTF-16 ones with 8-byte
    // pointers) is copied: "abc" goes inline, while a 40-unit string goes by address.
    if (textBytes <= sizeof units)
        return pushString(units, count, ascii);
    std::uint8_t marker[10];
    const std::size_t markerSize = static_cast<std::size_t>(
        putMarker(marker, ascii ? kMarkerKeptAscii : kMarkerKeptUtf16, count) - marker);
    std::uint64_t position = 0;
    std::uint8_t* p = m_stream.append(markerSize + sizeof units, &position);
    std::memcpy(p, marker, markerSize);
    std::memcpy(p + markerSize, &units, sizeof units);
    // The file holds the text, not the address, so the size grows by textBytes while the stream
    // holds markerSize + sizeof units.
    m_fixedBytes += markerSize + textBytes;
    return newObject();
}

// UIDs have their own table, so UID 5 and the integer 5 stay different objects.
Ref BinaryPlistWriter::addUid(std::uint64_t uid)
{
    if (const std::uint32_t* known = m_uids.findOrInsert(uid, static_cast<Ref>(m_count)))
        return *known;
    return addDistinctUid(uid);
}

Ref BinaryPlistWriter::addDistinctUid(std::uint64_t uid)
{
    // The width is the smallest of 1, 2, 4 or 8 bytes that holds uid, and the marker's low nibble
    // is width - 1: uid 300 gives 0x81, 0x01, 0x2C.
    const int width = uid <= 0xFF ? 1 : uid <= 0xFFFF ? 2 : uid <= 0xFFFFFFFFu ? 4 : 8;
    std::uint8_t bytes[9];
    bytes[0] = static_cast<std::uint8_t>((kMarkerUid << 4) | (width - 1));
    putBE(bytes + 1, uid, width);
    return pushScalar(bytes, static_cast<std::size_t>(1 + width));
}

// Appends a container's marker and count, then its references in native width and byte order.
// writeTo widens them to the file's width once layOut knows it. Gives the container's position in
// the stream, so that fill can find it again.
std::uint64_t BinaryPlistWriter::pushContainer(std::uint8_t marker, std::uint64_t count,
                                              const Ref* first, std::size_t firstCount,
                                              const Ref* second, std::size_t secondCount)
{
    std::uint8_t header[10];
    const std::size_t headerSize =
        static_cast<std::size_t>(putMarker(header, marker, count) - header);
    const std::size_t refs = firstCount + secondCount;
    std::uint64_t position = 0;
    std::uint8_t* p = m_stream.append(headerSize + refs * sizeof(Ref), &position);
    std::memcpy(p, header, headerSize);
    p += headerSize;
    if (firstCount != 0)
        std::memcpy(p, first, firstCount * sizeof(Ref));
    if (secondCount != 0)
        std::memcpy(p + firstCount * sizeof(Ref), second, secondCount * sizeof(Ref));
    m_fixedBytes += headerSize;
    // References are counted apart from the other bytes because each one's size in the file is
    // only known at layOut.
    m_refCount += refs;
    return position;
}

Ref BinaryPlistWriter::addArray(const Ref* items, std::size_t n)
{
    // The container's number is taken after its references were copied, so every item must already
    // have one. reserve with setArray or setDictionary gives the container its number before its
    // items instead.
    pushContainer(kMarkerArray, n, items, n);
    return newObject();
}

Ref BinaryPlistWriter::addDictionary(const Ref* keys, const Ref* values, std::size_t n)
{
    pushContainer(kMarkerDict, n, keys, n, values, n);
    return newObject();
}

Ref BinaryPlistWriter::addArray(std::vector<Ref> items)
{
    return addArray(items.data(), items.size());
}

Ref BinaryPlistWriter::addArray(std::initializer_list<Ref> items)
{
    return addArray(items.begin(), items.size());
}

// A mismatch is recorded and a number is still taken, so the caller's numbering goes on; finish
// then refuses the list.
Ref BinaryPlistWriter::addDictionary(std::vector<Ref> keys, std::vector<Ref> values)
{
    if (keys.size() != values.size()) {
        fail(QStringLiteral("a dictionary has %1 keys but %2 values").arg(keys.size()).arg(values.size()));
        return newObject();
    }
    return addDictionary(keys.data(), values.data(), keys.size());
}

Ref BinaryPlistWriter::addDictionary(std::initializer_list<Ref> keys, std::initializer_list<Ref> values)
{
    if (keys.size() != values.size()) {
        fail(QStringLiteral("a dictionary has %1 keys but %2 values").arg(keys.size()).arg(values.size()));
        return newObject();
    }
    return addDictionary(keys.begin(), values.begin(), keys.size());
}

// Takes the next number with no bytes behind it; setArray or setDictionary must fill it before
// finish. Numbers only rise, so m_reserved stays sorted by slot, which fill's binary search needs.
Ref BinaryPlistWriter::reserve()
{
    const Ref slot = newObject();
    if (m_error.isEmpty())
        m_reserved.push_back(Reserved{slot, false, 0});
    return slot;
}

// Fails unless `slot` came from reserve and is still unfilled; filling twice would leave two
// containers for one number.
void BinaryPlistWriter::fill(Ref slot, std::uint8_t marker, std::uint64_t count, const Ref* first,
                             std::size_t firstCount, const Ref* second, std::size_t secondCount)
{
    const auto it = std::lower_bound(m_reserved.begin(), m_reserved.end(), slot,
                                     [](const Reserved& r, Ref s) { return r.slot < s; });
    if (it == m_reserved.end() || it->slot != slot || it->filled) {
        fail(QStringLiteral("object %1 is not an unfilled reserved slot").arg(slot));
        return;
    }
    // The container is appended at the stream's end, after the items added since reserve. writeTo
    // writes it at the slot's place in number order.
    it->position = pushContainer(marker, count, first, firstCount, second, secondCount);
    it->filled = true;
}

void BinaryPlistWriter::setArray(Ref slot, std::vector<Ref> items)
{
    fill(slot, kMarkerArray, items.size(), items.data(), items.size(), nullptr, 0);
}

void BinaryPlistWriter::setDictionary(Ref slot, std::vector<Ref> keys, std::vector<Ref> values)
{
    if (keys.size() != values.size()) {
        fail(QStringLiteral("a dictionary has %1 keys but %2 values").arg(keys.size()).arg(values.size()));
        return;
    }
    fill(slot, kMarkerDict, keys.size(), keys.data(), keys.size(), values.data(), values.size());
}

std::size_t BinaryPlistWriter::objectCount() const
{
    return m_count;
}

// Lays the list out, then writes it into one byte array sized from layOut's total. writeTo clears
// the writer's stream and data, so a writer can finish only once.
QByteArray BinaryPlistWriter::finish(Ref top, QString* error)
{
    if (!layOut(top, error))
        return {};
    QByteArray out;
    // The spare bytes let a caller pad the file where it is without the array reallocating.
    out.reserve(static_cast<qsizetype>(m_total + kFileSpareBytes));
    ByteArraySink sink(out);
    if (!writeTo(sink, error)) {
        // The partial output may hold what the objects held, so it is wiped before it is dropped.
        crypto::secureWipe(out);
        return {};
    }
    return out;
}

// Checks that the list can be written and fixes its widths and total size without writing a byte.
// writeTo relies on those numbers and fails if the bytes it writes do not match them.
bool BinaryPlistWriter::layOut(Ref top, QString* error)
{
    if (!m_error.isEmpty()) {
        setError(error, m_error);
        return false;
    }
    const std::uint64_t count = m_count;
    if (count == 0) {
        setError(error, QStringLiteral("a property list needs at least one object"));
        return false;
    }
    if (top >= count) {
        setError(error, QStringLiteral("top object %1 is out of range").arg(top));
        return false;
    }
    for (const Reserved& r : m_reserved) {
        if (!r.filled) {
            setError(error, QStringLiteral("reserved object %1 was never filled").arg(r.slot));
            return false;
        }
    }

    // Widths as the usual writers choose them: references wide enough for the object
    // count, offsets wide enough for the offset table's own position.
    const int refSize = byteWidth(count);
    // Worked sizes: 3 objects, 20 fixed bytes and 2 references give refSize 1, objectBytes 22,
    // tableOffset 30, offsetSize 1, and a total of 30 + 3 + 32 = 65 bytes.
    std::uint64_t objectBytes = 0;
    if (!checkedAdd(m_fixedBytes, m_refCount * static_cast<std::uint64_t>(refSize), &objectBytes)) {
        setError(error, QStringLiteral("property list too large"));
        return false;
    }
    const std::uint64_t tableOffset = kHeaderSize + objectBytes;
    const int offsetSize = byteWidth(tableOffset);
    const std::uint64_t total = tableOffset + count * offsetSize + kTrailerSize;
    // The second bound keeps the total within half of qsizetype's range, so finish can reserve it
    // in a QByteArray.
    if (objectBytes > (std::uint64_t(1) << 56) || total > static_cast<std::uint64_t>(
            std::numeric_limits<qsizetype>::max() / 2)) {
        setError(error, QStringLiteral("property list too large"));
        return false;
    }
    // Nothing is stored unless every check passed, so after a failed layOut, writeTo refuses to
    // run.
    m_laidOut = true;
    m_top = top;
    m_refSize = refSize;
    m_offsetSize = offsetSize;
    m_tableOffset = tableOffset;
    m_total = total;
    return true;
}

namespace {

// The file on its way to a sink: gathered in a block of its own and handed on a block at a
// time, so that a sink is not called for every object. The block holds what the objects hold
// (record texts among them) and is wiped before it is freed.
class StagedOutput {
public:
    // A piece over half the block skips the block and goes to the sink directly.
    static constexpr std::size_t kBlock = std::size_t(256) << 10;

    explicit StagedOutput(ByteSink& sink) : m_sink(sink), m_block(new std::uint8_t[kBlock]) {}
    ~StagedOutput() { crypto::wipeMemory(m_block.get(), kBlock); }
    StagedOutput(const StagedOutput&) = delete;
    StagedOutput& operator=(const StagedOutput&) = delete;

    // Room for n <= kBlock bytes, which the caller fills and then passes to advance().
    std::uint8_t* room(std::size_t n)
    {
        // Flushing makes room, so n must be at most kBlock. The space given is counted only once
        // advance(n) is called.
        if (kBlock - m_used < n)
            flush();
        return m_block.get() + m_used;
    }
    void advance(std::size_t n) { m_used += n; }
    void put(const std::uint8_t* bytes, std::size_t n)
    {
        // A large piece is written from the caller's memory right after the gathered bytes, which
        // keeps the order without copying it through the block. After a sink failure nothing more
        // is written, but the position still advances, so the final size check still runs on the
        // full count.
        if (n > kBlock / 2) {
            flush();
            if (m_ok && !m_sink.write(reinterpret_cast<const char*>(bytes), n))
                m_ok = false;
            m_handedOn += n;
            return;
        }
        std::memcpy(room(n), bytes, n);
        m_used += n;
    }
    // Everything gathered goes to the sink now (before a piece that goes to it directly).
    void flush()
    {
        if (m_used != 0 && m_ok && !m_sink.write(reinterpret_cast<const char*>(m_block.get()), m_used))
            m_ok = false;
        m_handedOn += m_used;
        m_used = 0;
    }
    // Bytes that went to the sink directly, not through the block.
    void skip(std::uint64_t n) { m_handedOn += n; }
    // The file offset of the next byte: what has been handed on plus what waits in the block.
    // Since the header goes first, this is each object's offset in the file.
    std::uint64_t position() const { return m_handedOn + m_used; }
    bool ok() const { return m_ok; }
    ByteSink& sink() { return m_sink; }

private:
    ByteSink& m_sink;
    std::unique_ptr<std::uint8_t[]> m_block;
    std::size_t m_used = 0;
    std::uint64_t m_handedOn = 0;
    bool m_ok = true;
};

// Counts what a data source writes, to hold it to the size it announced.
class CountingSink : public ByteSink {
public:
    // Passes bytes on and counts them, even those the sink fails to take.
    explicit CountingSink(ByteSink& sink) : m_sink(sink) {}
    bool write(const char* bytes, std::size_t n) override
    {
        m_count += n;
        return m_sink.write(bytes, n);
    }
    std::uint64_t count() const { return m_count; }

private:
    ByteSink& m_sink;
    std::uint64_t m_count = 0;
};

} // namespace

// Writes the laid-out file to `sink`: the header, the objects in number order with references
// widened, the offset table and the trailer. The writer's stream and data are let go of along the
// way.
bool BinaryPlistWriter::writeTo(ByteSink& sink, QString* error)
{
    if (!m_laidOut) {
        setError(error, QStringLiteral("the property list was not laid out"));
        return false;
    }
    m_laidOut = false; // a writer is finished once
    const std::uint64_t count = m_count;
    const int refSize = m_refSize;
    const int offsetSize = m_offsetSize;

    StagedOutput out(sink);
    // With the header first, out.position() is from here on the file offset of whatever is written
    // next.
    out.put(reinterpret_cast<const std::uint8_t*>(kMagic), kHeaderSize);
    // Each object's offset, in the file's width, for the table after the objects.
    ChunkedStore<std::uint8_t> offsets;
    std::size_t nextData = 0;
    QString failure;

    // Writes the object whose stream bytes start at `s`; gives how many stream bytes it takes,
    // or 0 when it holds a reference out of range or its bytes could not be given.
    const auto writeObject = [&](const std::uint8_t* s) -> std::size_t {
        std::uint64_t at = 0;
        // The offset is taken before any of the object's bytes, in the width layOut chose, and
        // kept in a chunked store that later becomes the offset table.
        putBE(offsets.append(static_cast<std::size_t>(offsetSize), &at), out.position(), offsetSize);
        const auto [type, low, length, header] = markerHead(s);
        std::size_t n = 0;
        switch (type) {
        case kMarkerArray:
        case kMarkerDict: {
            out.put(s, header);
            // A dictionary holds its keys' references and then its values', so it has twice its
            // count of references.
            const std::uint64_t refs = type == kMarkerArray ? length : 2 * length;
            for (std::uint64_t k = 0; k < refs; ++k) {
                Ref r;
                std::memcpy(&r, s + header + k * sizeof(Ref), sizeof r);
                if (r >= count) {
                    failure = QStringLiteral("reference %1 is out of range").arg(r);
                    return 0;
                }
                // Each native reference becomes refSize big-endian bytes: with refSize 2,
                // reference 300 is written 0x01, 0x2C.
                putBE(out.room(static_cast<std::size_t>(refSize)), r, refSize);
                out.advance(static_cast<std::size_t>(refSize));
            }
            return header + refs * sizeof(Ref);
        }
        case kMarkerData: {
            out.put(s, header);
            // Data objects are met in the order addData and addDataFrom were called, which is
            // m_data's order.
            DataPiece& piece = m_data[nextData++];
            if (piece.source) {
                // Gathered bytes go first, so the source's bytes, written to the sink directly,
                // land after them.
                out.flush();
                CountingSink counted(out.sink());
                const bool given = out.ok() && piece.source(counted);
                // Counted even on failure, so the position stays equal to what the sink received.
                out.skip(counted.count());
                piece.source = {};
                // A source that gives fewer or more bytes than it announced would shift every
                // later offset, so the file is refused.
                if (!given || counted.count() != piece.size) {
                    failure = QStringLiteral("a data object's bytes could not be given");
                    return 0;
                }
            } else if (!piece.bytes.isEmpty()) {
                out.put(reinterpret_cast<const std::uint8_t*>(piece.bytes.constData()),
                        static_cast<std::size_t>(piece.bytes.size()));
            }
            // A piece's bytes are let go of once written, so each data object's memory is freed as
            // the file passes it.
            piece.bytes = QByteArray();
            return header;
        }
        case kMarkerKeptAscii:
        case kMarkerKeptUtf16: {
            // The string's own marker, then its text from where the caller keeps it.
            const bool ascii = type == kMarkerKeptAscii;
            std::uint8_t* h = out.room(header);
            std::memcpy(h, s, header);
            // Kept markers exist only in the stream. The file gets the ordinary ASCII or UTF-16
            // marker with the same low nibble, and any count bytes after it are copied unchanged.
            h[0] = static_cast<std::uint8_t>(((ascii ? kMarkerAscii : kMarkerUtf16) << 4) | (h[0] & 0xF));
            out.advance(header);
            const char16_t* units = nullptr;
            std::memcpy(&units, s + header, sizeof units);
            for (std::uint64_t done = 0; done < length;) {
                // Half a block at a time, so that even UTF-16, at two bytes a unit, asks room()
                // for no more than kBlock.
                const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(length - done, StagedOutput::kBlock / 2));
                putText(out.room(ascii ? take : 2 * take), units + done, take, ascii);
                out.advance(ascii ? take : 2 * take);
                done += take;
            }
            // The stream held the marker and the address, not the text.
            return header + sizeof units;
        }
        case kMarkerAscii: n = header + length; break;
        case kMarkerUtf16: n = header + 2 * length; break;
        // A UID's marker, then low + 1 bytes.
        case kMarkerUid: n = 2 + static_cast<std::size_t>(low); break;
        case kMarkerInt:
        case kMarkerReal:
        // 1 + 2^low bytes: an 8-byte integer (low 3) takes 9, and addUInt's 16-byte form (low 4)
        // takes 17.
        case kMarkerDate: n = 1 + (std::size_t(1) << low); break;
        default: n = 1; break; // null and the booleans
        }
        out.put(s, n);
        return n;
    };

    // The objects in order: the stream's, with each reserved slot's container (appended where
    // it was filled) moved to the slot's own place.
    std::uint64_t next = 0;          // the next object of the file
    // `nextReserved` steps through m_reserved by slot number; `nextFill` steps through `fills` by
    // stream position.
    std::size_t nextReserved = 0, nextFill = 0;
    std::vector<std::uint64_t> fills; // where the filled slots' containers are, in stream order
    fills.reserve(m_reserved.size());
    for (const Reserved& r : m_reserved)
        fills.push_back(r.position);
    // Slots may be filled in any order, so their containers' positions are sorted to be met in
    // stream order.
    std::sort(fills.begin(), fills.end());
    // Writes every reserved slot whose number is `next`, from where its container was appended.
    // Reserved numbers have no bytes at their own place in the stream, so without this the count
    // `next` would fall behind the numbers.
    const auto emitReservedAt = [&]() -> bool {
        while (nextReserved < m_reserved.size() && m_reserved[nextReserved].slot == next) {
            if (writeObject(&m_stream[m_reserved[nextReserved++].position]) == 0)
                return false;
            ++next;
        }
        return true;
    };
    // What finds repeated scalars is not needed any more; the stream is let go of chunk by
    // chunk as it is copied, so that it and the file are not held whole at once.
    m_strings = {};
    m_ints = {};
    m_uints = {};
    m_reals = {};
    m_dates = {};
    m_uids = {};
    bool ok = m_stream.forEachChunk([&](std::size_t index, std::uint64_t position,
                                       const std::uint8_t* chunk, std::size_t used) {
        for (std::size_t offset = 0; offset < used;) {
            // Slots due now first: a slot's container lies ahead of the walk until the slot's
            // turn, and it is read before its chunk is let go of.
            if (!emitReservedAt())
                return false;
            // The container's length comes from its own marker, so the walk steps over it and its
            // native references.
            if (nextFill < fills.size() && fills[nextFill] == position + offset) {
                // A filled slot's container, written in its slot's place: skipped here.
                const MarkerHead head = markerHead(chunk + offset);
                const std::uint64_t refs = head.type == kMarkerArray ? head.count : 2 * head.count;
                offset += head.size + refs * sizeof(Ref);
                ++nextFill;
                continue;
            }
            const std::size_t n = writeObject(chunk + offset);
            if (n == 0 || !out.ok())
                return false;
            offset += n;
            ++next;
        }
        // Each chunk is freed as soon as it has been walked, so the stream shrinks while the file
        // grows.
        m_stream.releaseChunk(index);
        return true;
    });
    // Slots still due once the whole stream has been walked are written last.
    ok = ok && emitReservedAt();
    m_stream.clear();
    m_data.clear();
    // `next` must reach every number, and the objects must end exactly where layOut put the offset
    // table; otherwise the recorded offsets would not describe the file.
    if (!ok || next != count || out.position() != m_tableOffset) {
        setError(error, !failure.isEmpty() ? failure
                        : !out.ok()        ? QStringLiteral("the property list could not be written")
                                           : QStringLiteral("the objects do not add up"));
        return false;
    }
    // The offset table follows straight after the objects, at m_tableOffset.
    offsets.forEachChunk([&](std::size_t, std::uint64_t, const std::uint8_t* chunk, std::size_t used) {
        out.put(chunk, used);
        return true;
    });
    // Trailer: six unused bytes, the widths, then three big-endian 64-bit numbers.
    std::uint8_t* t = out.room(kTrailerSize);
    std::memset(t, 0, 6);
    t[6] = static_cast<std::uint8_t>(offsetSize);
    t[7] = static_cast<std::uint8_t>(refSize);
    // The count, top object and table position, each as 8 bytes big-endian.
    putBE(t + 8, count, 8);
    putBE(t + 16, m_top, 8);
    putBE(t + 24, m_tableOffset, 8);
    out.advance(kTrailerSize);
    out.flush();
    // Every byte layOut counted must have reached the sink, including data sources' bytes counted
    // through skip().
    if (!out.ok() || out.position() != m_total) {
        setError(error, QStringLiteral("the property list could not be written"));
        return false;
    }
    return true;
}

// ================================================================ BinaryPlistReader

bool BinaryPlistReader::open(const QByteArray& bytes, QString* error)
{
    // Clears everything first, so a failed open leaves nothing of an earlier file readable; with
    // m_count at 0, offsetOf refuses every number.
    m_bytes.clear();
    m_count = 0;
    m_top = 0;
    m_tableOffset = 0;
    m_offsetSize = 0;
    m_refSize = 0;
    m_identity.clear();
    m_budget = 0;
    m_spent = 0;
    m_exhausted = false;

    const std::size_t size = static_cast<std::size_t>(bytes.size());
    // The two messages separate a binary list of another version from bytes that are not a binary
    // list at all.
    if (!isBinaryPlist(bytes)) {
        // The magic is "bplist" and a two-digit version.
        setError(error, bytes.startsWith(QByteArray(kMagic, 6))
                            ? QStringLiteral("unsupported binary property list version")
                            : QStringLiteral("not a binary property list (no \"%1\" header)").arg(QLatin1String(kMagic)));
        return false;
    }
    // The header, at least one object byte and the trailer: 41 bytes at the least.
    if (size < kHeaderSize + 1 + kTrailerSize) {
        setError(error, QStringLiteral("binary property list truncated: no room for its trailer"));
        return false;
    }
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    const std::uint8_t* trailer = data + size - kTrailerSize;
    // The trailer's fields are read in the writer's layout. Each is checked below before any of
    // them is kept.
    const int offsetSize = trailer[6];
    const int refSize = trailer[7];
    const std::uint64_t count = readBE(trailer + 8, 8);
    const std::uint64_t top = readBE(trailer + 16, 8);
    const std::uint64_t tableOffset = readBE(trailer + 24, 8);
    const std::uint64_t trailerStart = size - kTrailerSize;

    if (offsetSize < 1 || offsetSize > 8) {
        setError(error, QStringLiteral("invalid offset size %1 in trailer").arg(offsetSize));
        return false;
    }
    if (refSize < 1 || refSize > 8) {
        setError(error, QStringLiteral("invalid object reference size %1 in trailer").arg(refSize));
        return false;
    }
    if (count == 0) {
        setError(error, QStringLiteral("binary property list has no objects"));
        return false;
    }
    // The table must start after at least one object byte and no later than the trailer.
    if (tableOffset < kHeaderSize + 1 || tableOffset > trailerStart) {
        setError(error, QStringLiteral("offset table position %1 is out of bounds").arg(tableOffset));
        return false;
    }
    // Every object takes at least one byte and one offset table entry.
    if (count > trailerStart - tableOffset || count > tableOffset - kHeaderSize
        || count > std::uint64_t(UINT32_MAX)) {
        setError(error, QStringLiteral("object count %1 is more than the data can hold").arg(count));
        return false;
    }
    // count * offsetSize bytes must fit between the table's start and the trailer; checkedMul
    // keeps the product from wrapping where size_t is 32 bits.
    std::size_t tableBytes = 0;
    if (!checkedMul(static_cast<std::size_t>(count), static_cast<std::size_t>(offsetSize), &tableBytes)
        || tableBytes > trailerStart - tableOffset) {
        setError(error, QStringLiteral("offset table runs past the end of the data"));
        return false;
    }
    // With count at most UINT32_MAX, every number below it fits a Ref, so the casts below keep
    // their values.
    if (top >= count) {
        setError(error, QStringLiteral("top object %1 is out of range (%2 objects)").arg(top).arg(count));
        return false;
    }

    // Stored only after every check, so the reader is either fully open on these bytes or not open
    // at all.
    m_bytes = bytes;
    m_count = static_cast<std::size_t>(count);
    m_top = static_cast<Ref>(top);
    m_tableOffset = static_cast<std::size_t>(tableOffset);
    m_offsetSize = offsetSize;
    m_refSize = refSize;
    findSharedObjects();
    return true;
}

// Offsets that rise strictly cannot repeat, and then m_identity stays empty. Otherwise each number
// maps to the lowest number with the same offset: offsets 10, 20, 10 map numbers 0, 1, 2 to 0, 1,
// 0.
void BinaryPlistReader::findSharedObjects()
{
    // Writers lay objects out in the order of their numbers, so the offsets normally rise and
    // no two numbers can share an object; only otherwise is the table indexed.
    const auto* table = reinterpret_cast<const std::uint8_t*>(m_bytes.constData()) + m_tableOffset;
    std::uint64_t previous = 0;
    bool rising = true;
    for (std::size_t i = 0; i < m_count && rising; ++i) {
        const std::uint64_t offset = readBE(table + i * std::size_t(m_offsetSize), m_offsetSize);
        rising = i == 0 || offset > previous;
        previous = offset;
    }
    if (rising)
        return;
    m_identity.resize(m_count);
    std::unordered_map<std::uint64_t, Ref> first;
    first.reserve(m_count);
    for (std::size_t i = 0; i < m_count; ++i) {
        const std::uint64_t offset = readBE(table + i * std::size_t(m_offsetSize), m_offsetSize);
        m_identity[i] = first.try_emplace(offset, static_cast<Ref>(i)).first->second;
    }
}

// The budget grows with the file's size, so a small file whose objects are referenced many times
// cannot make reading spend more than its length allows.
std::uint64_t readBudgetFor(std::size_t bytes)
{
    return kReadCostFloor + kReadCostPerByte * static_cast<std::uint64_t>(bytes);
}

// A budget of 0 means no limit, so a reader whose budget was never set charges without failing.
// Comparing units with m_budget - m_spent keeps the sum from wrapping.
bool BinaryPlistReader::charge(std::uint64_t units, QString* error) const
{
    // Once spent, every later charge fails too, however small; what was spent stays within.
    if (m_budget != 0 && (m_exhausted || units > m_budget - m_spent)) {
        m_exhausted = true;
        setError(error, QStringLiteral("the property list is damaged: reading it costs more than its size allows"));
        return false;
    }
    m_spent += units;
    return true;
}

bool BinaryPlistReader::readUid(Ref ref, std::uint64_t* uid, QString* error) const
{
    // The same checks as read() gives a UID, without decoding into an Object: keyed archives
    // are mostly UIDs.
    std::size_t offset = 0;
    if (!offsetOf(ref, &offset, error))
        return false;
    if (!charge(1, error))
        return false;
    const auto* data = reinterpret_cast<const std::uint8_t*>(m_bytes.constData());
    const std::uint8_t marker = data[offset];
    if ((marker >> 4) != kMarkerUid) {
        setError(error, QStringLiteral("object %1 is not a UID").arg(ref));
        return false;
    }
    // The low nibble + 1 gives 1 to 16 bytes, and all of them must lie before the offset table.
    const std::size_t width = std::size_t(marker & 0x0F) + 1;
    if (width > m_tableOffset - offset - 1) {
        setError(error, QStringLiteral("object %1 runs past the object area").arg(ref));
        return false;
    }
    const std::uint8_t* p = data + offset + 1;
    // Bytes ahead of the last eight must be zero so the value fits 64 bits: sixteen bytes of
    // fifteen zeros and 0x05 read as 5.
    for (std::size_t i = 0; i + 8 < width; ++i) {
        if (p[i] != 0) {
            setError(error, QStringLiteral("UID out of range"));
            return false;
        }
    }
    *uid = width > 8 ? readBE(p + width - 8, 8) : readBE(p, static_cast<int>(width));
    return true;
}

// The table was checked in open to fit, so any number below m_count has an entry that can be read.
bool BinaryPlistReader::offsetOf(Ref ref, std::size_t* out, QString* error) const
{
    if (m_count == 0) {
        setError(error, QStringLiteral("no binary property list is open"));
        return false;
    }
    if (ref >= m_count) {
        setError(error, QStringLiteral("object reference %1 is out of range (%2 objects)").arg(ref).arg(m_count));
        return false;
    }
    const auto* data = reinterpret_cast<const std::uint8_t*>(m_bytes.constData());
    const std::uint64_t offset =
        readBE(data + m_tableOffset + std::size_t(ref) * std::size_t(m_offsetSize), m_offsetSize);
    // Keeping the offset inside the object area means the marker byte there can always be read.
    if (offset < kHeaderSize || offset >= m_tableOffset) {
        setError(error, QStringLiteral("object %1 has offset %2 outside the object area").arg(ref).arg(offset));
        return false;
    }
    *out = static_cast<std::size_t>(offset);
    return true;
}

namespace {

using Kind = BinaryPlistReader::Kind;

// Gives the kind, and whether the low nibble is one the reader can decode.
bool kindOfMarker(std::uint8_t marker, Kind* kind)
{
    const std::uint8_t low = marker & 0x0F;
    switch (marker >> 4) {
    case kMarkerSimple:
        if (marker == 0x00) { *kind = Kind::Null; return true; }
        if (marker == 0x08 || marker == 0x09) { *kind = Kind::Bool; return true; }
        return false;
    // Integers of 1, 2, 4, 8 or 16 bytes; reals of 4 or 8; dates only of 8.
    case kMarkerInt: *kind = Kind::Int; return low <= 4;
    case kMarkerReal: *kind = Kind::Real; return low == 2 || low == 3;
    case kMarkerDate: *kind = Kind::Date; return low == 3;
    case kMarkerData: *kind = Kind::Data; return true;
    case kMarkerAscii:
    case kMarkerUtf16: *kind = Kind::String; return true;
    case kMarkerUid: *kind = Kind::Uid; return true;
    case kMarkerArray: *kind = Kind::Array; return true;
    case kMarkerSet: *kind = Kind::Set; return true;
    case kMarkerDict: *kind = Kind::Dictionary; return true;
    default: return false;
    }
}

// A cursor over one object, bounded by the end of the object area.
struct Cursor {
    // `pos` starts just after the marker, and `end` is the offset table's start, so no object's
    // bytes are read from the table or the trailer.
    const std::uint8_t* data;
    std::size_t pos;
    std::size_t end;
    Ref ref;
    QString* error;

    std::size_t remaining() const { return end - pos; }

    bool fail(const QString& what) const
    {
        setError(error, QStringLiteral("object %1: %2").arg(ref).arg(what));
        return false;
    }

    bool need(std::size_t n) const
    {
        return n <= remaining() ? true : fail(QStringLiteral("runs past the end of the object data"));
    }

    // The count of a variable-size object: the marker's low nibble, or an integer object after
    // it when the nibble is 0xF.
    bool count(std::uint8_t marker, std::uint64_t* out)
    {
        // 0xA5 gives 5; 0xAF followed by 0x11, 0x01, 0x2C gives 300.
        const std::uint8_t low = marker & 0x0F;
        if (low != 0x0F) {
            *out = low;
            return true;
        }
        if (!need(1))
            return false;
        const std::uint8_t intMarker = data[pos++];
        if ((intMarker >> 4) != kMarkerInt || (intMarker & 0x0F) > 3)
            return fail(QStringLiteral("the count is not an integer of 1 to 8 bytes"));
        const int width = 1 << (intMarker & 0x0F);
        if (!need(static_cast<std::size_t>(width)))
            return false;
        const std::uint64_t value = readBE(data + pos, width);
        pos += static_cast<std::size_t>(width);
        // A count with the top bit set is refused, so every count is below 2^63 and can later be
        // doubled without wrapping.
        if (width == 8 && (value >> 63) != 0)
            return fail(QStringLiteral("negative count"));
        *out = value;
        return true;
    }

    // Checks that count elements of elementSize bytes fit before anything is allocated.
    bool fits(std::uint64_t count, std::size_t elementSize, std::size_t* bytes)
    {
        // count > remaining comes first: as each element takes at least one byte, a larger count
        // cannot fit, and casting it to size_t could lose bits where size_t is 32 bits.
        if (count > remaining() || !checkedMul(static_cast<std::size_t>(count), elementSize, bytes)
            || *bytes > remaining())
            return fail(QStringLiteral("count %1 runs past the end of the object data").arg(count));
        return true;
    }
};

bool refOutOfRange(const Cursor& c, std::uint64_t r, std::size_t objects)
{
    return c.fail(QStringLiteral("reference %1 out of range (%2 objects)").arg(r).arg(objects));
}

} // namespace

// Charges one unit, as read() does for an object, but decodes nothing past the marker.
bool BinaryPlistReader::kind(Ref ref, Kind* out, QString* error) const
{
    std::size_t offset = 0;
    if (!offsetOf(ref, &offset, error) || !charge(1, error))
        return false;
    const std::uint8_t marker = static_cast<std::uint8_t>(m_bytes.at(static_cast<qsizetype>(offset)));
    Kind k;
    if (!kindOfMarker(marker, &k)) {
        setError(error, QStringLiteral("object %1: unknown marker 0x%2").arg(ref).arg(marker, 2, 16, QLatin1Char('0')));
        return false;
    }
    if (out)
        *out = k;
    return true;
}

bool BinaryPlistReader::read(Ref ref, Object& out, QString* error) const
{
    std::size_t offset = 0;
    if (!offsetOf(ref, &offset, error))
        return false;
    const auto* data = reinterpret_cast<const std::uint8_t*>(m_bytes.constData());
    // The cursor's bound is the offset table, so every need() and fits() check is against the
    // object area's end.
    Cursor c{data, offset + 1, m_tableOffset, ref, error};
    const std::uint8_t marker = data[offset];
    const std::uint8_t low = marker & 0x0F;

    // Every field is reset, so nothing from an earlier object read into `out` survives a different
    // kind.
    out.boolValue = false;
    out.intValue = 0;
    out.uintValue = 0;
    out.isUnsigned = false;
    out.realValue = 0.0;
    out.data.clear();
    out.string.clear();
    out.uid = 0;
    out.refs.clear();
    out.count = 0;

    if (!kindOfMarker(marker, &out.kind))
        return c.fail(QStringLiteral("unknown marker 0x%1").arg(marker, 2, 16, QLatin1Char('0')));
    // One unit for the object; its payload is charged below once its size is known to fit.
    if (!charge(1, error))
        return false;

    switch (out.kind) {
    case Kind::Null: return true;
    case Kind::Bool: out.boolValue = marker == 0x09; return true;
    case Kind::Int: {
        const std::size_t width = std::size_t(1) << low;
        if (!c.need(width))
            return false;
        const std::uint8_t* p = data + c.pos;
        // Widths up to 4 are unsigned, while 8 bytes are signed two's complement: eight 0xFF bytes
        // read as -1, four as 4294967295.
        if (width <= 4) {
            out.intValue = static_cast<std::int64_t>(readBE(p, static_cast<int>(width)));
            out.uintValue = static_cast<std::uint64_t>(out.intValue);
        } else if (width == 8) {
            out.uintValue = readBE(p, 8);
            out.intValue = static_cast<std::int64_t>(out.uintValue);
        } else {
            // 16 bytes: a zero high half holds an unsigned 64-bit value; an all-ones high half
            // holds a negative 64-bit one (sign-extended). Nothing wider is representable here.
            const std::uint64_t high = readBE(p, 8);
            const std::uint64_t lowHalf = readBE(p + 8, 8);
            if (high == 0) {
                out.uintValue = lowHalf;
                out.isUnsigned = (lowHalf >> 63) != 0;
                out.intValue = out.isUnsigned ? 0 : static_cast<std::int64_t>(lowHalf);
            } else if (high == ~std::uint64_t(0) && (lowHalf >> 63) != 0) {
                out.intValue = static_cast<std::int64_t>(lowHalf);
                out.uintValue = lowHalf;
            } else {
                return c.fail(QStringLiteral("128-bit integer out of range"));
            }
        }
        // A negative value leaves uintValue at 0, so uintValue is nonzero only for values that are
        // not negative.
        if (out.intValue < 0)
            out.uintValue = 0;
        return true;
    }
    case Kind::Real:
        // A 4-byte real is a float, widened to double.
        if (low == 2) {
            if (!c.need(4))
                return false;
            const std::uint32_t bits = static_cast<std::uint32_t>(readBE(data + c.pos, 4));
            float f;
            std::memcpy(&f, &bits, sizeof f);
            out.realValue = static_cast<double>(f);
        } else {
            if (!c.need(8))
                return false;
            out.realValue = bitsToDouble(readBE(data + c.pos, 8));
        }
        return true;
    case Kind::Date:
        if (!c.need(8))
            return false;
        out.realValue = bitsToDouble(readBE(data + c.pos, 8));
        return true;
    case Kind::Data: {
        std::uint64_t count = 0;
        std::size_t bytes = 0;
        // The payload is charged by its length, after fits() has shown it lies within the object
        // area.
        if (!c.count(marker, &count) || !c.fits(count, 1, &bytes) || !charge(bytes, error))
            return false;
        out.data = QByteArray(reinterpret_cast<const char*>(data + c.pos), static_cast<qsizetype>(bytes));
        return true;
    }
    case Kind::String: {
        std::uint64_t count = 0;
        std::size_t bytes = 0;
        const bool utf16 = (marker >> 4) == kMarkerUtf16;
        if (!c.count(marker, &count) || !c.fits(count, utf16 ? 2 : 1, &bytes) || !charge(bytes, error))
            return false;
        const std::uint8_t* p = data + c.pos;
        if (!utf16) {
            // A byte above 0x7F is not ASCII: the string was damaged (a flipped bit), and
            // reading it as some 8-bit encoding would pass the damage off as text.
            for (std::size_t i = 0; i < count; ++i)
                if (p[i] > 0x7F)
                    return c.fail(QStringLiteral("an ASCII string holds the byte 0x%1")
                                      .arg(p[i], 2, 16, QLatin1Char('0')));
            // Every byte was checked below 0x80 just above, so reading it as Latin-1 gives the
            // same units.
            out.string = QString::fromLatin1(reinterpret_cast<const char*>(p), static_cast<qsizetype>(count));
        } else {
            // Unpaired surrogates are kept as they are, as QString allows.
            out.string.resize(static_cast<qsizetype>(count));
            char16_t* units = reinterpret_cast<char16_t*>(out.string.data());
            // Each unit is two big-endian bytes, assembled into the host's order.
            for (std::size_t i = 0; i < count; ++i)
                units[i] = static_cast<char16_t>((p[2 * i] << 8) | p[2 * i + 1]);
        }
        return true;
    }
    case Kind::Uid: {
        const std::size_t width = std::size_t(low) + 1;
        if (!c.need(width))
            return false;
        const std::uint8_t* p = data + c.pos;
        // The same rule as readUid: only the last eight bytes may be nonzero.
        for (std::size_t i = 0; i + 8 < width; ++i)
            if (p[i] != 0)
                return c.fail(QStringLiteral("UID out of range"));
        out.uid = width > 8 ? readBE(p + width - 8, 8) : readBE(p, static_cast<int>(width));
        return true;
    }
    case Kind::Array:
    case Kind::Set:
    case Kind::Dictionary: {
        std::uint64_t count = 0;
        if (!c.count(marker, &count))
            return false;
        // A count from the file is below 2^63, so doubling it cannot overflow.
        const std::uint64_t refCount = out.kind == Kind::Dictionary ? 2 * count : count;
        std::size_t bytes = 0;
        // A dictionary's count covers both key and value references, each refSize bytes wide.
        if (!c.fits(refCount, static_cast<std::size_t>(m_refSize), &bytes) || !charge(bytes, error))
            return false;
        out.count = static_cast<std::size_t>(count);
        out.refs.resize(static_cast<std::size_t>(refCount));
        const std::uint8_t* p = data + c.pos;
        for (std::size_t i = 0; i < refCount; ++i, p += m_refSize) {
            const std::uint64_t r = readBE(p, m_refSize);
            if (r >= m_count)
                return refOutOfRange(c, r, m_count);
            out.refs[i] = static_cast<Ref>(r);
        }
        return true;
    }
    }
    return c.fail(QStringLiteral("unknown object kind"));
}

// Gives the list's references in place, in the file's width, without copying them into a vector.
bool BinaryPlistReader::readArrayRefs(Ref ref, RefList* out, QString* error) const
{
    // Charged as read() charges an array: kind() charges the object's unit.
    Kind k = Kind::Null;
    std::size_t offset = 0;
    if (!kind(ref, &k, error) || !offsetOf(ref, &offset, error))
        return false;
    Cursor c{reinterpret_cast<const std::uint8_t*>(m_bytes.constData()), offset + 1, m_tableOffset,
             ref, error};
    if (k != Kind::Array)
        return c.fail(QStringLiteral("not an array"));
    std::uint64_t count = 0;
    std::size_t bytes = 0;
    if (!c.count(c.data[offset], &count) ||
        !c.fits(count, static_cast<std::size_t>(m_refSize), &bytes) || !charge(bytes, error))
        return false;
    const std::uint8_t* first = c.data + c.pos;
    const std::uint8_t* p = first;
    // Every reference is checked against m_count before the list is handed out, so its users need
    // not check again.
    for (std::uint64_t i = 0; i < count; ++i, p += m_refSize) {
        const std::uint64_t r = readBE(p, m_refSize);
        if (r >= m_count)
            return refOutOfRange(c, r, m_count);
    }
    *out = RefList(first, static_cast<std::size_t>(count), m_refSize);
    return true;
}

// Requires all eight bytes of the header, version included.
bool isBinaryPlist(const QByteArray& bytes)
{
    return bytes.startsWith(kMagic);
}

// Tells from a file's first bytes whether it looks like a property list. A head cut off before the
// root element is seen gives false.
bool mayBeginPropertyList(QByteArrayView head)
{
    if (head.startsWith(QByteArrayView(kMagic, qsizetype(kHeaderSize))))
        return true;
    // XML: its root element (<plist>, or a <dict> standing alone) within the head, after a
    // byte-order mark, white space, the XML declaration, a document type and comments.
    if (head.startsWith("\xEF\xBB\xBF"))
        head = head.sliced(3);
    // Drops the head up to and including `end`; false when `end` is not in the head.
    const auto skipTo = [&head](QByteArrayView end) {
        const qsizetype at = head.indexOf(end);
        if (at < 0)
            return false;
        head = head.sliced(at + end.size());
        return true;
    };
    for (;;) {
        while (!head.isEmpty() && (head[0] == ' ' || head[0] == '\t' || head[0] == '\r' || head[0] == '\n'))
            head = head.sliced(1);
        if (head.startsWith("<?")) {
            if (!skipTo("?>"))
                return false;
        } else if (head.startsWith("<!--")) {
            if (!skipTo("-->"))
                return false;
        } else if (head.startsWith("<!DOCTYPE")) {
            if (!skipTo(">"))
                return false;
        } else {
            break;
        }
    }
    for (const QByteArrayView root : {QByteArrayView("<plist"), QByteArrayView("<dict")}) {
        // The byte after the name must end it, so "<plistx" or "<dictionary" is not taken for a
        // root; the head must therefore hold at least that byte.
        if (head.size() > root.size() && head.startsWith(root)) {
            const char after = head[root.size()];
            return after == '>' || after == '/' || after == ' ' || after == '\t' || after == '\r' || after == '\n';
        }
    }
    return false;
}

// ================================================================ Values from binary

namespace {

// How a UID reads as a Value: {"CF$UID": n}, as XML property lists spell it.
Value uidDictionary(std::uint64_t uid)
{
    // Values up to INT64_MAX become signed integers, as xmlInteger gives them; larger ones stay
    // unsigned.
    const Value n = uid <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                        ? Value(static_cast<std::int64_t>(uid))
                        : Value(uid);
    return Value(Dictionary::create({{QStringLiteral("CF$UID"), n}}));
}

class BinaryValueReader {
public:
    BinaryValueReader(const BinaryPlistReader& reader, QString* error)
        : m_reader(reader), m_error(error), m_slots(reader.objectCount(), 0)
    {
    }

    // Object numbers that name the same bytes share one slot, so each object is read once.
    bool convert(Ref number, int depth, Value& out)
    {
        // identity() folds numbers that share bytes onto one, so the slot check below finds them.
        const Ref ref = m_reader.identity(number);
        const std::uint32_t slot = m_slots[ref];
        if (slot == kInProgress)
            return fail(QStringLiteral("object %1 contains itself (a reference cycle)").arg(ref));
        if (slot != 0) {
            // A string, data or container met again gives the value stored the first time.
            out = m_cache[slot - 1];
            return true;
        }

        BinaryPlistReader::Object o;
        if (!m_reader.read(ref, o, m_error))
            return false;
        switch (o.kind) {
        case Kind::Null: out = Value(); return true;
        case Kind::Bool: out = Value(o.boolValue); return true;
        case Kind::Int: out = o.isUnsigned ? Value(o.uintValue) : Value(o.intValue); return true;
        case Kind::Real: out = Value(o.realValue); return true;
        case Kind::Date: out = Value(Date{o.realValue}); return true;
        case Kind::Uid:
            // A fresh dictionary for each use, so that no two places share a mutable UID.
            out = uidDictionary(o.uid);
            return true;
        case Kind::Data:
            out = Value(o.data);
            return remember(ref, out);
        case Kind::String:
            out = Value(std::move(o.string));
            return remember(ref, out);
        case Kind::Array:
        case Kind::Set:
        case Kind::Dictionary: break;
        }

        // Only containers reach this point, so depth counts nested containers.
        if (depth >= kMaxNestingDepth)
            return fail(QStringLiteral("containers nested deeper than %1 levels").arg(kMaxNestingDepth));
        // Marked before the children are read, so a child that refers back to this container is
        // caught as a cycle.
        m_slots[ref] = kInProgress;
        if (o.kind == Kind::Dictionary) {
            auto dict = Dictionary::create();
            dict->reserve(o.count);
            for (std::size_t i = 0; i < o.count; ++i) {
                Value key;
                if (!convert(o.refs[i], depth + 1, key))
                    return false;
                if (!key.isString())
                    return fail(QStringLiteral("object %1: dictionary key %2 is not a string").arg(ref).arg(o.refs[i]));
                Value item;
                if (!convert(o.refs[o.count + i], depth + 1, item))
                    return false;
                dict->insert(*key.stringPtr(), std::move(item));
            }
            out = Value(dict);
        } else {
            auto array = Array::create();
            array->reserve(o.count);
            for (std::size_t i = 0; i < o.count; ++i) {
                Value item;
                if (!convert(o.refs[i], depth + 1, item))
                    return false;
                array->append(std::move(item));
            }
            out = Value(array);
        }
        // Cleared before remember(), which stores the cache index + 1.
        m_slots[ref] = 0;
        return remember(ref, out);
    }

private:
    static constexpr std::uint32_t kInProgress = UINT32_MAX;

    bool fail(const QString& message)
    {
        setError(m_error, message);
        return false;
    }

    bool remember(Ref ref, const Value& v)
    {
        // Slot values start at 1, because 0 means not yet read.
        m_cache.push_back(v);
        m_slots[ref] = static_cast<std::uint32_t>(m_cache.size());
        return true;
    }

    const BinaryPlistReader& m_reader;
    QString* m_error;
    std::vector<std::uint32_t> m_slots; // 0: not read yet; kInProgress; else index + 1 in m_cache
    std::vector<Value> m_cache;         // containers and strings, so that references share them
};

// The one-key dictionary {"CF$UID": n} that stands for a UID; false for anything else.
bool uidOf(const Dictionary& dict, std::uint64_t* uid)
{
    // Only a dictionary whose single key is "CF$UID" and whose value is a non-negative integer
    // counts as a UID.
    if (dict.size() != 1)
        return false;
    const auto& [key, value] = *dict.begin();
    if (key != QLatin1String("CF$UID"))
        return false;
    if (value.type() == Value::Type::UInt) {
        *uid = value.toUInt64();
        return true;
    }
    if (value.type() == Value::Type::Int && value.toInt64() >= 0) {
        *uid = static_cast<std::uint64_t>(value.toInt64());
        return true;
    }
    return false;
}

// Writes a Value tree into a binary writer, depth first.
class BinaryValueWriter {
public:
    explicit BinaryValueWriter(QString* error) : m_error(error) {}

    BinaryPlistWriter writer;

    bool add(const Value& v, int depth, Ref& out)
    {
        switch (v.type()) {
        case Value::Type::Bool: out = writer.addBool(v.toBool()); return true;
        case Value::Type::Int: out = writer.addInt(v.toInt64()); return true;
        case Value::Type::UInt: out = writer.addUInt(v.toUInt64()); return true;
        case Value::Type::Real: out = writer.addReal(v.toDouble()); return true;
        case Value::Type::String: out = writer.addString(*v.stringPtr()); return true;
        case Value::Type::Data: out = writer.addData(*v.dataPtr()); return true;
        case Value::Type::Date: out = writer.addDate(v.toDate().secondsSince2001); return true;
        case Value::Type::Array:
        case Value::Type::Dictionary: break;
        default:
            return fail(QStringLiteral("a %1 value has no property-list form")
                            .arg(QLatin1String(Value::typeName(v.type()))));
        }

        const DictionaryPtr dict = v.toDictionary();
        std::uint64_t uid = 0;
        // A dictionary that is exactly {"CF$UID": n} is written as a UID object, so UIDs read by
        // BinaryValueReader go back as UIDs.
        if (dict && uidOf(*dict, &uid)) {
            out = writer.addUid(uid);
            return true;
        }
        const ArrayPtr array = v.toArray();
        const void* identity = dict ? static_cast<const void*>(dict.get()) : array.get();
        // Containers are keyed by address: one met again gets the number it was given the first
        // time, so a shared container is written once. The in-progress flag catches one met again
        // inside itself.
        auto [it, inserted] = m_seen.try_emplace(identity, Seen{0, true});
        if (!inserted) {
            if (it->second.inProgress)
                return fail(QStringLiteral("a container contains itself (a reference cycle)"));
            out = it->second.ref;
            return true;
        }
        if (depth >= kMaxNestingDepth)
            return fail(QStringLiteral("containers nested deeper than %1 levels").arg(kMaxNestingDepth));
        // Reserving first gives the container its number before its items are added, and m_seen
        // records that number at once.
        const Ref slot = writer.reserve();
        it->second.ref = slot;
        if (array) {
            std::vector<Ref> items;
            items.reserve(array->size());
            for (const Value& item : *array) {
                Ref r = 0;
                if (!add(item, depth + 1, r))
                    return false;
                items.push_back(r);
            }
            writer.setArray(slot, std::move(items));
        } else {
            std::vector<Ref> keys;
            std::vector<Ref> values;
            keys.reserve(dict->size());
            values.reserve(dict->size());
            for (const auto& [key, item] : *dict) {
                // Keys go through addString, so a key used in many dictionaries becomes one
                // object.
                keys.push_back(writer.addString(key));
                Ref r = 0;
                if (!add(item, depth + 1, r))
                    return false;
                values.push_back(r);
            }
            writer.setDictionary(slot, std::move(keys), std::move(values));
        }
        // The iterator may have been invalidated by the children's insertions.
        m_seen[identity].inProgress = false;
        out = slot;
        return true;
    }

private:
    struct Seen {
        Ref ref;
        bool inProgress;
    };

    bool fail(const QString& message)
    {
        setError(m_error, message);
        return false;
    }

    QString* m_error;
    std::unordered_map<const void*, Seen> m_seen;
};

} // namespace

// Opens the file, then converts from the top object with a budget set from the file's size.
std::optional<Value> readBinary(const QByteArray& bytes, QString* error, ReadCost* cost)
{
    BinaryPlistReader reader;
    if (!reader.open(bytes, error))
        return std::nullopt;
    // The budget is set after open, so open's checks are not charged.
    reader.setBudget(readBudgetFor(static_cast<std::size_t>(bytes.size())));
    BinaryValueReader converter(reader, error);
    Value out;
    const bool ok = converter.convert(reader.topObject(), 0, out);
    // The cost is reported even when the conversion failed, showing how much of the budget went.
    if (cost)
        *cost = ReadCost{reader.spent(), reader.budget()};
    if (!ok)
        return std::nullopt;
    return out;
}

// Converts the whole tree first; finish then lays it out and writes the bytes.
QByteArray writeBinary(const Value& value, QString* error)
{
    BinaryValueWriter converter(error);
    Ref top = 0;
    if (!converter.add(value, 0, top))
        return {};
    return converter.writer.finish(top, error);
}

// ================================================================ XML through libplist

namespace {

constexpr std::int64_t kMacEpoch = 978307200; // 2001-01-01 in Unix seconds
// Writing XML expands shared containers once per use; this bounds what a heavily shared
// graph can expand to (a few hundred bytes of memory per node while libplist holds the tree).
constexpr std::uint64_t kMaxXmlNodes = std::uint64_t(1) << 22;

// Frees a libplist tree with plist_free.
struct PlistDeleter {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

// Frees what libplist hands out with malloc: its iterators and key strings.
struct MallocDeleter {
    void operator()(void* p) const { std::free(p); }
};

// Copies libplist's XML text into a QByteArray and frees libplist's buffer. Gives an empty array
// when libplist gives no text.
QByteArray nodeToXml(plist_t node)
{
    char* xml = nullptr;
    std::uint32_t length = 0;
    plist_to_xml(node, &xml, &length);
    if (!xml)
        return {};
    QByteArray out(xml, static_cast<qsizetype>(length));
    plist_to_xml_free(xml);
    return out;
}

PlistPtr parseXml(const QByteArray& xml)
{
    plist_t root = nullptr;
    // QByteArray keeps a terminating NUL after its data, so nothing past `length` is unmapped.
    plist_from_xml(xml.constData(), static_cast<std::uint32_t>(xml.size()), &root);
    return PlistPtr(root);
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // Counts years from March, so February and its leap day end the year and every 400-year era of
    // 146097 days has the same layout; subtracting 719468 moves the count to the Unix epoch.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civilFromDays(std::int64_t z, std::int64_t* y, unsigned* m, unsigned* d)
{
    // Reverses daysFromCivil: finds the era, the year within it and the day of a March-based year,
    // then the month and day, moving January and February into the next year.
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    *d = doy - (153 * mp + 2) / 5 + 1;
    *m = mp < 10 ? mp + 3 : mp - 9;
    *y = static_cast<std::int64_t>(yoe) + era * 400 + (*m <= 2);
}

// An integer node. libplist 2.2 keeps every integer as 64 bits: negative ones in two's
// complement, and ones above INT64_MAX with a flag that only its XML writer shows.
Value xmlInteger(plist_t node)
{
    std::uint64_t bits = 0;
    plist_get_uint_val(node, &bits);
    // A clear top bit is unambiguous; only values with it set pay for an XML serialization to
    // learn their sign.
    if ((bits >> 63) == 0)
        return Value(static_cast<std::int64_t>(bits));
    if (nodeToXml(node).contains("<integer>-"))
        return Value(static_cast<std::int64_t>(bits));
    return Value(bits);
}

// A date node as seconds since 2001. libplist 2.2 hands dates out as 32-bit seconds and
// gives INT32_MIN for any date outside that range; its XML writer still shows the full date.
std::optional<double> xmlDate(plist_t node)
{
    std::int32_t sec = 0;
    std::int32_t usec = 0;
    plist_get_date_val(node, &sec, &usec);
    // Dates in range come straight from libplist, microseconds included.
    if (sec != std::numeric_limits<std::int32_t>::min())
        return static_cast<double>(sec) + static_cast<double>(usec) / 1e6;
    static const QRegularExpression pattern(
        QStringLiteral("<date>(-?\\d{1,6})-(\\d\\d)-(\\d\\d)T(\\d\\d):(\\d\\d):(\\d\\d)Z</date>"));
    const QRegularExpressionMatch m = pattern.match(QString::fromLatin1(nodeToXml(node)));
    if (!m.hasMatch())
        return std::nullopt;
    const unsigned month = m.captured(2).toUInt();
    const unsigned day = m.captured(3).toUInt();
    if (month < 1 || month > 12 || day < 1 || day > 31)
        return std::nullopt;
    // The year may be negative or run to six digits. The day count and the time give seconds on
    // the Unix scale (01:02:03 adds 3723), which kMacEpoch then moves to Date's scale.
    const std::int64_t days = daysFromCivil(m.captured(1).toLongLong(), month, day);
    const std::int64_t seconds = days * 86400 + m.captured(4).toLongLong() * 3600
                                 + m.captured(5).toLongLong() * 60 + m.captured(6).toLongLong();
    return static_cast<double>(seconds - kMacEpoch);
}

// XML spells a UID as a one-key dictionary; a negative integer is not taken for one.
bool xmlUid(plist_t dict, std::uint64_t* uid)
{
    if (plist_dict_get_size(dict) != 1)
        return false;
    plist_t item = plist_dict_get_item(dict, "CF$UID");
    if (!item || plist_get_node_type(item) != PLIST_UINT)
        return false;
    const Value n = xmlInteger(item);
    if (n.type() == Value::Type::Int && n.toInt64() < 0)
        return false;
    *uid = n.toUInt64();
    return true;
}

// Walks a libplist tree into Values or into a binary writer. The tree has no sharing and no
// cycles, so only the depth needs watching.
class XmlReader {
public:
    explicit XmlReader(QString* error) : m_error(error) {}

    // Converts one node and its subtree into a Value, refusing containers deeper than
    // kMaxNestingDepth.
    bool toValue(plist_t node, int depth, Value& out)
    {
        switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            std::uint8_t b = 0;
            plist_get_bool_val(node, &b);
            out = Value(b != 0);
            return true;
        }
        // libplist holds every integer as a PLIST_UINT node; xmlInteger recovers its sign.
        case PLIST_UINT: out = xmlInteger(node); return true;
        case PLIST_REAL: {
            double d = 0.0;
            plist_get_real_val(node, &d);
            out = Value(d);
            return true;
        }
        case PLIST_STRING:
        case PLIST_KEY: out = Value(stringOf(node)); return true;
        case PLIST_DATA: {
            std::uint64_t length = 0;
            const char* p = plist_get_data_ptr(node, &length);
            out = Value(p ? QByteArray(p, static_cast<qsizetype>(length)) : QByteArray());
            return true;
        }
        case PLIST_DATE: {
            const auto seconds = xmlDate(node);
            if (!seconds)
                return fail(QStringLiteral("unreadable date in XML property list"));
            out = Value(Date{*seconds});
            return true;
        }
        case PLIST_UID: {
            std::uint64_t uid = 0;
            plist_get_uid_val(node, &uid);
            out = uidDictionary(uid);
            return true;
        }
        case PLIST_ARRAY: {
            if (depth >= kMaxNestingDepth)
                return tooDeep();
            auto array = Array::create();
            array->reserve(plist_array_get_size(node));
            plist_array_iter iter = nullptr;
            plist_array_new_iter(node, &iter);
            // The iterator is allocated by libplist and freed with free() when the case is left,
            // on error too.
            std::unique_ptr<void, MallocDeleter> iterOwner(iter);
            for (;;) {
                plist_t item = nullptr;
                plist_array_next_item(node, iter, &item);
                if (!item)
                    break;
                Value v;
                if (!toValue(item, depth + 1, v))
                    return false;
                array->append(std::move(v));
            }
            out = Value(array);
            return true;
        }
        case PLIST_DICT: {
            if (depth >= kMaxNestingDepth)
                return tooDeep();
            auto dict = Dictionary::create();
            dict->reserve(plist_dict_get_size(node));
            bool ok = true;
            // Returning false stops forEachEntry early, and `ok` carries the failure out.
            forEachEntry(node, [&](const char* key, plist_t item) {
                Value v;
                if (!toValue(item, depth + 1, v))
                    return ok = false;
                dict->insert(QString::fromUtf8(key), std::move(v));
                return true;
            });
            if (!ok)
                return false;
            out = Value(dict);
            return true;
        }
        default: return fail(QStringLiteral("unknown node in XML property list"));
        }
    }

    // Builds the binary writer's objects from the tree directly, without Values in between.
    // Containers reserve their number before their items, as BinaryValueWriter does.
    bool toBinary(plist_t node, int depth, BinaryPlistWriter& w, Ref& out)
    {
        switch (plist_get_node_type(node)) {
        case PLIST_UINT: {
            const Value n = xmlInteger(node);
            out = n.type() == Value::Type::UInt ? w.addUInt(n.toUInt64()) : w.addInt(n.toInt64());
            return true;
        }
        case PLIST_UID: {
            std::uint64_t uid = 0;
            plist_get_uid_val(node, &uid);
            out = w.addUid(uid);
            return true;
        }
        case PLIST_ARRAY: {
            if (depth >= kMaxNestingDepth)
                return tooDeep();
            const Ref slot = w.reserve();
            std::vector<Ref> items;
            items.reserve(plist_array_get_size(node));
            plist_array_iter iter = nullptr;
            plist_array_new_iter(node, &iter);
            std::unique_ptr<void, MallocDeleter> iterOwner(iter);
            for (;;) {
                plist_t item = nullptr;
                plist_array_next_item(node, iter, &item);
                if (!item)
                    break;
                Ref r = 0;
                if (!toBinary(item, depth + 1, w, r))
                    return false;
                items.push_back(r);
            }
            w.setArray(slot, std::move(items));
            out = slot;
            return true;
        }
        case PLIST_DICT: {
            std::uint64_t uid = 0;
            // The UID check comes before the depth check, so a UID dictionary at the deepest level
            // is still written.
            if (xmlUid(node, &uid)) {
                out = w.addUid(uid);
                return true;
            }
            if (depth >= kMaxNestingDepth)
                return tooDeep();
            const Ref slot = w.reserve();
            std::vector<Ref> keys;
            std::vector<Ref> values;
            bool ok = true;
            forEachEntry(node, [&](const char* key, plist_t item) {
                Ref r = 0;
                keys.push_back(w.addString(QString::fromUtf8(key)));
                if (!toBinary(item, depth + 1, w, r))
                    return ok = false;
                values.push_back(r);
                return true;
            });
            if (!ok)
                return false;
            w.setDictionary(slot, std::move(keys), std::move(values));
            out = slot;
            return true;
        }
        default: {
            // Scalars read the same way as for Values.
            Value v;
            // Scalars are read through toValue and passed on. Integers and UIDs were handled
            // above, so the inner switch meets only the other scalar types.
            if (!toValue(node, depth, v))
                return false;
            switch (v.type()) {
            case Value::Type::Bool: out = w.addBool(v.toBool()); return true;
            case Value::Type::Real: out = w.addReal(v.toDouble()); return true;
            case Value::Type::String: out = w.addString(*v.stringPtr()); return true;
            case Value::Type::Data: out = w.addData(*v.dataPtr()); return true;
            case Value::Type::Date: out = w.addDate(v.toDate().secondsSince2001); return true;
            default: return fail(QStringLiteral("unknown node in XML property list"));
            }
        }
        }
    }

private:
    // A key's text is allocated for the caller and freed here; a string's text is read in place
    // with its length.
    static QString stringOf(plist_t node)
    {
        if (plist_get_node_type(node) == PLIST_KEY) {
            char* key = nullptr;
            plist_get_key_val(node, &key);
            std::unique_ptr<char, MallocDeleter> owner(key);
            return key ? QString::fromUtf8(key) : QString();
        }
        std::uint64_t length = 0;
        const char* p = plist_get_string_ptr(node, &length);
        return p ? QString::fromUtf8(p, static_cast<qsizetype>(length)) : QString();
    }

    // Calls f with each key and value; f returns false to stop the walk.
    template <typename F>
    static void forEachEntry(plist_t dict, F&& f)
    {
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(dict, &iter);
        std::unique_ptr<void, MallocDeleter> iterOwner(iter);
        for (;;) {
            char* key = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(dict, iter, &key, &item);
            // Taken into ownership before the check, so the key of the final call, if any, is
            // freed too.
            std::unique_ptr<char, MallocDeleter> keyOwner(key);
            if (!item)
                break;
            if (!f(key ? key : "", item))
                break;
        }
    }

    bool tooDeep()
    {
        return fail(QStringLiteral("containers nested deeper than %1 levels").arg(kMaxNestingDepth));
    }

    bool fail(const QString& message)
    {
        setError(m_error, message);
        return false;
    }

    QString* m_error;
};

// libplist 2.2 reads XML leniently: a malformed date becomes 1970, "12abc" becomes 12, "010"
// is read as octal, a key without a value or anything after the root value is dropped. This
// checks the document against the property-list grammar first, so such input is refused
// rather than misread. It also bounds the nesting before libplist builds a tree.
class XmlValidator {
public:
    // Walks the document with a stack of frames, counting values in each and tracking key and
    // value turns in dictionaries. Scalars are read and checked whole as they start. Any breach of
    // the grammar fails with the reader's line number.
    bool validate(const QByteArray& bytes, QString* error)
    {
        QXmlStreamReader xml(bytes);
        // The document, then one frame per open <plist>, <array> or <dict>.
        m_stack.clear();
        // The document frame counts root values, so exactly one <plist>, or one bare value, is
        // accepted.
        m_stack.push_back(Frame{Frame::Document});
        int containers = 0;
        while (!xml.atEnd()) {
            switch (xml.readNext()) {
            case QXmlStreamReader::StartElement: {
                const QStringView name = xml.name();
                Frame& top = m_stack.back();
                if (name == u"plist") {
                    // <plist> is allowed only at the top, and only once.
                    if (top.kind != Frame::Document || top.values != 0)
                        return fail(error, xml, QStringLiteral("misplaced <plist> element"));
                    ++top.values;
                    m_stack.push_back(Frame{Frame::Plist});
                    break;
                }
                if (top.kind == Frame::Dict) {
                    if (name == u"key") {
                        if (top.expectValue)
                            return fail(error, xml, QStringLiteral("dictionary key without a value"));
                        top.expectValue = true;
                        // A key's text is read whole, and an element inside it is an error. The
                        // text itself is not checked, since any text is a valid key.
                        xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
                        break;
                    }
                    if (!top.expectValue)
                        return fail(error, xml, QStringLiteral("dictionary value without a key"));
                    top.expectValue = false;
                } else if ((top.kind == Frame::Document || top.kind == Frame::Plist) && top.values != 0) {
                    return fail(error, xml, QStringLiteral("more than one root value"));
                }
                // Counts the value in its parent: a <plist> holding two values fails on the
                // second.
                ++top.values;
                if (name == u"array" || name == u"dict") {
                    // `containers` counts open arrays and dictionaries, not <plist>, so the limit
                    // matches the readers' depth in containers.
                    if (++containers > kMaxNestingDepth)
                        return fail(error, xml,
                                    QStringLiteral("containers nested deeper than %1 levels").arg(kMaxNestingDepth));
                    m_stack.push_back(Frame{name == u"array" ? Frame::Array : Frame::Dict});
                    break;
                }
                if (!checkScalar(name.toString(), xml, error))
                    return false;
                break;
            }
            case QXmlStreamReader::EndElement: {
                // Scalars were read whole; only containers and <plist> end here.
                const Frame top = m_stack.back();
                if (top.kind == Frame::Dict && top.expectValue)
                    return fail(error, xml, QStringLiteral("dictionary key without a value"));
                if (top.kind == Frame::Plist && top.values == 0)
                    return fail(error, xml, QStringLiteral("empty <plist> element"));
                if (top.kind != Frame::Plist)
                    --containers;
                m_stack.pop_back();
                break;
            }
            case QXmlStreamReader::Characters:
                if (!xml.isWhitespace())
                    return fail(error, xml, QStringLiteral("text outside a value"));
                break;
            default: break;
            }
        }
        if (xml.hasError())
            return fail(error, xml, xml.errorString());
        // The document must end with only its own frame open, having held a value.
        if (m_stack.size() != 1 || m_stack.front().values == 0)
            return fail(error, xml, QStringLiteral("no value"));
        return true;
    }

private:
    // `expectValue` is set after a <key> and cleared by the value that follows it.
    struct Frame {
        enum Kind { Document, Plist, Array, Dict } kind;
        int values = 0;
        bool expectValue = false;
    };

    // Reads the element's text whole; ErrorOnUnexpectedElement turns any element nested in a
    // scalar into a reader error.
    bool checkScalar(const QString& name, QXmlStreamReader& xml, QString* error)
    {
        const QString text = xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (xml.hasError())
            return fail(error, xml, xml.errorString());
        if (name == u"string")
            return true;
        if (name == u"true" || name == u"false")
            return text.isEmpty() ? true : fail(error, xml, QStringLiteral("text inside <%1/>").arg(name));
        // Decimal without leading zeros, or hexadecimal: "010" is refused rather than read as
        // octal, and "12abc" does not match.
        static const QRegularExpression integer(
            QStringLiteral("^\\s*[+-]?(0|[1-9][0-9]*|0[xX][0-9a-fA-F]+)\\s*$"));
        static const QRegularExpression special(
            QStringLiteral("^\\s*[+-]?(nan|inf|infinity)\\s*$"), QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression date(
            QStringLiteral("^\\s*[0-9]{1,4}-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2}):([0-9]{2})Z\\s*$"));
        // Checks only the characters; length and padding are left to libplist.
        static const QRegularExpression base64(QStringLiteral("^[A-Za-z0-9+/=\\s]*$"));
        if (name == u"integer") {
            // The pattern checks the form, and integerInRange the magnitude.
            if (!integer.match(text).hasMatch() || !integerInRange(text.trimmed()))
                return fail(error, xml, QStringLiteral("invalid integer \"%1\"").arg(text.left(40)));
            return true;
        }
        if (name == u"real") {
            bool ok = false;
            text.trimmed().toDouble(&ok);
            if (!ok && !special.match(text).hasMatch())
                return fail(error, xml, QStringLiteral("invalid real \"%1\"").arg(text.left(40)));
            return true;
        }
        if (name == u"date") {
            const QRegularExpressionMatch m = date.match(text);
            const auto field = [&m](int i) { return m.captured(i).toInt(); };
            // Month 1 to 12, day 1 to 31, hour up to 23, minute up to 59, second up to 60; the day
            // is not checked against its month.
            if (!m.hasMatch() || field(1) < 1 || field(1) > 12 || field(2) < 1 || field(2) > 31
                || field(3) > 23 || field(4) > 59 || field(5) > 60)
                return fail(error, xml, QStringLiteral("invalid date \"%1\"").arg(text.left(40)));
            return true;
        }
        if (name == u"data") {
            if (!base64.match(text).hasMatch())
                return fail(error, xml, QStringLiteral("invalid base64 data"));
            return true;
        }
        return fail(error, xml, QStringLiteral("unknown element <%1>").arg(name.left(40)));
    }

    // Whether the integer fits in 64 bits: INT64_MIN up to UINT64_MAX.
    static bool integerInRange(QString text)
    {
        // "-9223372036854775808" gives magnitude 2^63 and passes; "18446744073709551616" fails in
        // toULongLong.
        const bool negative = text.startsWith(u'-');
        if (text.startsWith(u'-') || text.startsWith(u'+'))
            text.remove(0, 1);
        bool ok = false;
        const std::uint64_t magnitude = text.startsWith(u"0x", Qt::CaseInsensitive)
                                            ? text.mid(2).toULongLong(&ok, 16)
                                            : text.toULongLong(&ok, 10);
        if (!ok)
            return false;
        // A negative magnitude may reach 2^63, since -2^63 is INT64_MIN.
        return !negative || magnitude <= std::uint64_t(1) << 63;
    }

    static bool fail(QString* error, const QXmlStreamReader& xml, const QString& what)
    {
        setError(error, QStringLiteral("not a well-formed XML property list (line %1): %2")
                            .arg(xml.lineNumber())
                            .arg(what));
        return false;
    }

    std::vector<Frame> m_stack;
};

// Refuses empty and oversized input, validates the grammar, then lets libplist build the tree.
PlistPtr parseXmlChecked(const QByteArray& bytes, QString* error)
{
    if (bytes.isEmpty()) {
        setError(error, QStringLiteral("empty property list"));
        return nullptr;
    }
    // libplist takes the length as 32 bits.
    if (static_cast<std::uint64_t>(bytes.size()) >= UINT32_MAX) {
        setError(error, QStringLiteral("XML property list too large"));
        return nullptr;
    }
    XmlValidator validator;
    if (!validator.validate(bytes, error))
        return nullptr;
    PlistPtr root = parseXml(bytes);
    if (!root)
        setError(error, QStringLiteral("not a well-formed XML property list"));
    return root;
}

// A node libplist's constructors cannot make, built by parsing the XML that spells it.
plist_t parsedScalar(const QByteArray& element, plist_type expected)
{
    // Wraps the element in a <plist> so libplist parses it as a document root.
    const QByteArray xml = "<plist version=\"1.0\">" + element + "</plist>";
    plist_t node = nullptr;
    plist_from_xml(xml.constData(), static_cast<std::uint32_t>(xml.size()), &node);
    // A node of another type is freed and null is given.
    if (node && plist_get_node_type(node) != expected) {
        plist_free(node);
        return nullptr;
    }
    return node;
}

// measure must run before toNode. toNode writes a shared container out at each use, and measure is
// what bounds how far that expands and refuses cycles before libplist allocates anything.
class XmlWriter {
public:
    explicit XmlWriter(QString* error) : m_error(error) {}

    // The number of nodes `v` takes written out as a tree, at most kMaxXmlNodes + 1. Each
    // container is measured once, so a heavily shared graph costs only its own size to
    // measure; cycles and depth are refused here, before libplist allocates anything.
    bool measure(const Value& v, int depth, std::uint64_t* out)
    {
        const ArrayPtr array = v.toArray();
        const DictionaryPtr dict = v.isDictionary() ? v.toDictionary() : nullptr;
        if (!array && !dict) {
            *out = 1;
            return true;
        }
        const void* identity = array ? static_cast<const void*>(array.get()) : dict.get();
        // The placeholder kInProgress marks the container before its children are measured, so a
        // child leading back to it is caught.
        auto [it, inserted] = m_sizes.try_emplace(identity, kInProgress);
        if (!inserted) {
            if (it->second == kInProgress)
                return fail(QStringLiteral("a container contains itself (a reference cycle)"));
            *out = it->second;
            return true;
        }
        if (depth >= kMaxNestingDepth)
            return fail(QStringLiteral("containers nested deeper than %1 levels").arg(kMaxNestingDepth));
        std::uint64_t total = 1;
        auto addChild = [&](const Value& child) {
            std::uint64_t n = 0;
            if (!measure(child, depth + 1, &n))
                return false;
            // Capping keeps the total bounded: an array holding the same 1000-item array twice
            // counts 1 + 1001 + 1001 = 2003, with the inner array measured once.
            total = std::min(total + n, kMaxXmlNodes + 1);
            return true;
        };
        if (array) {
            for (const Value& item : *array)
                if (!addChild(item))
                    return false;
        } else {
            for (const auto& entry : *dict)
                if (!addChild(entry.second))
                    return false;
        }
        m_sizes[identity] = total;
        *out = total;
        return true;
    }

    plist_t toNode(const Value& v, int depth)
    {
        switch (v.type()) {
        case Value::Type::Bool: return plist_new_bool(v.toBool() ? 1 : 0);
        // Negative integers go in as their two's-complement bits, the form libplist keeps them in.
        case Value::Type::Int: return plist_new_uint(static_cast<std::uint64_t>(v.toInt64()));
        case Value::Type::UInt: {
            const std::uint64_t n = v.toUInt64();
            // Values up to INT64_MAX have a clear top bit, so libplist's constructor writes them
            // correctly.
            if (n <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                return plist_new_uint(n);
            // plist_new_uint would print this as a negative number.
            plist_t node = parsedScalar("<integer>" + QByteArray::number(n) + "</integer>", PLIST_UINT);
            if (!node)
                fail(QStringLiteral("cannot write integer %1 as XML").arg(n));
            return node;
        }
        case Value::Type::Real: return plist_new_real(v.toDouble());
        case Value::Type::String: {
            const QString& s = *v.stringPtr();
            // The text is passed to libplist as a C string, which a NUL would cut short.
            if (s.contains(QChar(0))) {
                fail(QStringLiteral("an XML property list cannot hold a string with a NUL character"));
                return nullptr;
            }
            return plist_new_string(s.toUtf8().constData());
        }
        case Value::Type::Data: {
            const QByteArray& d = *v.dataPtr();
            return plist_new_data(d.constData(), static_cast<std::uint64_t>(d.size()));
        }
        case Value::Type::Date: return dateNode(v.toDate().secondsSince2001);
        case Value::Type::Array:
        case Value::Type::Dictionary: return containerNode(v, depth);
        default:
            fail(QStringLiteral("a %1 value has no property-list form")
                     .arg(QLatin1String(Value::typeName(v.type()))));
            return nullptr;
        }
    }

private:
    // XML dates carry whole seconds; the value is rounded down to one.
    plist_t dateNode(double seconds)
    {
        // Non-finite and far-off values are refused before any conversion to integer.
        if (!std::isfinite(seconds) || std::fabs(seconds) > 4.0e11) {
            fail(QStringLiteral("date out of range for an XML property list"));
            return nullptr;
        }
        const std::int64_t s = static_cast<std::int64_t>(std::floor(seconds));
        // INT32_MIN itself is left out, because xmlDate reads it back as out of range.
        if (s > std::numeric_limits<std::int32_t>::min() && s <= std::numeric_limits<std::int32_t>::max())
            return plist_new_date(static_cast<std::int32_t>(s), 0);
        // Outside what libplist's date constructor takes: spell the date out and parse it.
        const std::int64_t unixSeconds = s + kMacEpoch;
        std::int64_t days = unixSeconds / 86400;
        std::int64_t rest = unixSeconds % 86400;
        // Division truncates toward zero, so a negative remainder moves to the day before:
        // unixSeconds -1 gives days 0 and rest -1, then day -1 and rest 86399.
        if (rest < 0) {
            rest += 86400;
            --days;
        }
        std::int64_t year = 0;
        unsigned month = 0, day = 0;
        civilFromDays(days, &year, &month, &day);
        // libplist writes years below 1000 without their leading zeros, which other readers
        // refuse; such dates are refused here instead.
        if (year < 1000 || year > 9999) {
            fail(QStringLiteral("date out of range for an XML property list"));
            return nullptr;
        }
        const QByteArray text = QStringLiteral("<date>%1-%2-%3T%4:%5:%6Z</date>")
                                    .arg(year, 4, 10, QLatin1Char('0'))
                                    .arg(month, 2, 10, QLatin1Char('0'))
                                    .arg(day, 2, 10, QLatin1Char('0'))
                                    .arg(rest / 3600, 2, 10, QLatin1Char('0'))
                                    .arg(rest / 60 % 60, 2, 10, QLatin1Char('0'))
                                    .arg(rest % 60, 2, 10, QLatin1Char('0'))
                                    .toLatin1();
        plist_t node = parsedScalar(text, PLIST_DATE);
        // The date is read back through xmlDate and must give the same whole second, so a node
        // that libplist would spell differently is refused.
        const auto back = node ? xmlDate(node) : std::nullopt;
        if (!back || *back != static_cast<double>(s)) {
            if (node)
                plist_free(node);
            fail(QStringLiteral("date out of range for an XML property list"));
            return nullptr;
        }
        return node;
    }

    plist_t containerNode(const Value& v, int depth)
    {
        const ArrayPtr array = v.toArray();
        const DictionaryPtr dict = v.toDictionary();
        // The address identifies the container for cycle detection.
        const void* identity = array ? static_cast<const void*>(array.get()) : dict.get();
        if (depth >= kMaxNestingDepth) {
            fail(QStringLiteral("containers nested deeper than %1 levels").arg(kMaxNestingDepth));
            return nullptr;
        }
        // XML has no sharing: a shared container is written at each use, but one that
        // contains itself would never end.
        if (!m_inProgress.emplace(identity, true).second) {
            fail(QStringLiteral("a container contains itself (a reference cycle)"));
            return nullptr;
        }
        // PlistPtr frees the partly built node if a child fails.
        PlistPtr node(array ? plist_new_array() : plist_new_dict());
        if (array) {
            for (const Value& item : *array) {
                plist_t child = toNode(item, depth + 1);
                if (!child)
                    return nullptr;
                plist_array_append_item(node.get(), child);
            }
        } else {
            for (const auto& [key, item] : *dict) {
                // A key is passed to libplist as a C string too, so a NUL would cut it short.
                if (key.contains(QChar(0))) {
                    fail(QStringLiteral("an XML property list cannot hold a key with a NUL character"));
                    return nullptr;
                }
                plist_t child = toNode(item, depth + 1);
                if (!child)
                    return nullptr;
                plist_dict_set_item(node.get(), key.toUtf8().constData(), child);
            }
        }
        // Erased when done, so the same container met again elsewhere is written again rather than
        // taken for a cycle.
        m_inProgress.erase(identity);
        return node.release();
    }

    bool fail(const QString& message)
    {
        setError(m_error, message);
        return false;
    }

    QString* m_error;
    std::unordered_map<const void*, bool> m_inProgress;
    static constexpr std::uint64_t kInProgress = ~std::uint64_t(0);
    std::unordered_map<const void*, std::uint64_t> m_sizes;
};

} // namespace

// Validates and parses with libplist, then converts the tree into a Value.
std::optional<Value> readXml(const QByteArray& bytes, QString* error)
{
    PlistPtr root = parseXmlChecked(bytes, error);
    if (!root)
        return std::nullopt;
    XmlReader reader(error);
    Value out;
    if (!reader.toValue(root.get(), 0, out))
        return std::nullopt;
    return out;
}

QByteArray writeXml(const Value& value, QString* error)
{
    XmlWriter writer(error);
    std::uint64_t nodes = 0;
    // measure refuses cycles, deep nesting and oversized expansion before any libplist node is
    // made.
    if (!writer.measure(value, 0, &nodes))
        return {};
    if (nodes > kMaxXmlNodes) {
        setError(error, QStringLiteral("value too large for an XML property list (its shared containers "
                                       "would be written out once per use)"));
        return {};
    }
    PlistPtr root(writer.toNode(value, 0));
    if (!root)
        return {};
    QByteArray out = nodeToXml(root.get());
    if (out.isEmpty())
        setError(error, QStringLiteral("could not write the XML property list"));
    return out;
}

// Only the six-byte "bplist" prefix is checked, so a binary list of another version reaches
// readBinary and gets its version message.
std::optional<Value> read(const QByteArray& bytes, QString* error)
{
    if (bytes.startsWith("bplist"))
        return readBinary(bytes, error);
    return readXml(bytes, error);
}

// Converts XML to the binary format through the validated tree and the binary writer, without
// building Values.
QByteArray xmlToBinary(const QByteArray& xml, QString* error)
{
    PlistPtr root = parseXmlChecked(xml, error);
    if (!root)
        return {};
    XmlReader reader(error);
    BinaryPlistWriter writer;
    Ref top = 0;
    if (!reader.toBinary(root.get(), 0, writer, top))
        return {};
    return writer.finish(top, error);
}

} // namespace plist
