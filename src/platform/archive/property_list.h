#pragma once

// Property lists: our own binary ("bplist00") reader and writer, linear in time and memory,
// and XML property lists through libplist.
//
// The object-level classes (BinaryPlistWriter, BinaryPlistReader) expose every object kind of
// the binary format, UIDs included; the keyed archive works on them directly. The Value-level
// functions convert whole plists; there a UID reads as the dictionary {"CF$UID": n}, as XML
// property lists spell it, and such a one-key dictionary is written back as a UID.

#include "platform/archive/chunked_store.h"
#include "platform/archive/lookup_tables.h"
#include "platform/crypto/secure_bytes.h"
#include "platform/files/byte_sink.h"
#include "platform/value/value.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

namespace plist {

// Deeper nesting than this is refused by every reader and writer.
constexpr int kMaxNestingDepth = 256;

// Reading a whole file is bounded by its size, whatever its objects share or overlap: each
// object read costs one unit plus the bytes of its payload, and a file may cost at most this
// many units per byte (plus a small floor). Past that the file is refused as damaged. A file
// as the writers make it costs about one unit per byte, each of its objects being read once.
constexpr std::uint64_t kReadCostPerByte = 8;
constexpr std::uint64_t kReadCostFloor = 4096;
std::uint64_t readBudgetFor(std::size_t bytes);

// What reading one file cost, for callers that check the bound (tests, fuzzers).
struct ReadCost {
    std::uint64_t spent = 0;
    std::uint64_t budget = 0;
};

using Ref = std::uint32_t;

class BinaryPlistWriter {
public:
    BinaryPlistWriter();

    // Scalars. Strings, numbers, booleans, dates and UIDs are written once per distinct value.
    Ref addBool(bool b);
    Ref addInt(std::int64_t n);
    Ref addUInt(std::uint64_t n);        // values above INT64_MAX take the 16-byte form
    Ref addReal(double d);
    Ref addDate(double secondsSince2001);
    Ref addData(const QByteArray& data);
    // A data object of `size` bytes that `source` gives to the sink only as the file is
    // written (writeTo): a large part made straight into the file, never held whole. The
    // source must write exactly `size` bytes and return true; anything else fails the file.
    using DataSource = std::function<bool(ByteSink& sink)>;
    Ref addDataFrom(std::uint64_t size, DataSource source);
    Ref addString(const QString& s);     // ASCII as ASCII, anything else as UTF-16BE
    Ref addUid(std::uint64_t uid);
    // The same without the lookup, for callers that never add one value twice (a repeat would
    // only cost a duplicate object).
    Ref addDistinctString(const QString& s);
    // The same for a string whose text the caller keeps alive and unchanged until the file is
    // written (finish() or writeTo() has returned): the writer then holds where the text is
    // rather than a copy of it, so that a large document's texts are not held twice.
    Ref addDistinctKeptString(const QString& s);
    Ref addDistinctUid(std::uint64_t uid);

    // Containers of objects added before or after (through reserve()).
    Ref addArray(std::vector<Ref> items);
    Ref addDictionary(std::vector<Ref> keys, std::vector<Ref> values);
    Ref addArray(std::initializer_list<Ref> items);
    Ref addDictionary(std::initializer_list<Ref> keys, std::initializer_list<Ref> values);
    // The same from runs of references the caller keeps (n items; n keys and n values).
    Ref addArray(const Ref* items, std::size_t n);
    Ref addDictionary(const Ref* keys, const Ref* values, std::size_t n);
    Ref reserve();                       // a slot filled later by setArray / setDictionary
    void setArray(Ref slot, std::vector<Ref> items);
    void setDictionary(Ref slot, std::vector<Ref> keys, std::vector<Ref> values);

    std::size_t objectCount() const;
    // Room for `count` distinct reals at once (a large archive's dates), so that finding
    // repeats never grows its table.
    void reserveReals(std::size_t count) { m_reals.reserve(count); }

    // The whole file with `top` as its top object. Empty when a reserved slot was never
    // filled, a reference is out of range or keys and values differ in number. The objects
    // are let go of as they are copied into the file: a writer is finished once. The file's
    // buffer has room for 16 bytes more (one cipher block of padding).
    QByteArray finish(Ref top, QString* error = nullptr);

    // The same in two steps, for a file that goes somewhere as it is made. layOut() fixes
    // the file with `top` as its top object and checks it (false on the failures above);
    // fileSize() is then its size in bytes. writeTo() then writes it to the sink, once, in
    // pieces, letting go of the objects as it goes; false when the sink or a data source
    // failed, or on a reference out of range (the sink may then hold part of a file).
    bool layOut(Ref top, QString* error = nullptr);
    std::uint64_t fileSize() const { return m_total; }
    bool writeTo(ByteSink& sink, QString* error = nullptr);

private:
    // Implementation detail; free to change.
    // Every object in the order made, back to back, as the file spells it, except that a
    // container's references are 4 bytes each (finish() narrows them to the file's width) and
    // a data object holds only its marker and count (its bytes stay shared in m_data). A
    // reserved slot's container is appended where it is filled. The stream holds every string
    // written (record passwords among them), so it is wiped when it is freed.
    ChunkedStore<std::uint8_t, true> m_stream;
    std::uint64_t m_count = 0;           // objects made, reserved slots included
    std::uint64_t m_fixedBytes = 0;      // the file's bytes of every object but the references
    std::uint64_t m_refCount = 0;        // references held by containers
    struct DataPiece {
        QByteArray bytes;                // shared with the caller
        DataSource source;               // instead of the bytes, for a data object made late
        std::uint64_t size = 0;
    };
    std::vector<DataPiece> m_data;       // the data objects' bytes, in order
    struct Reserved {
        Ref slot;
        bool filled;
        std::uint64_t position;          // of its container in m_stream, once filled
    };
    std::vector<Reserved> m_reserved;    // in the order reserved, so by slot
    // Written scalars by value.
    StringTable m_strings;
    IntTable32 m_ints;
    IntTable32 m_uints;                  // only values above INT64_MAX
    IntTable32 m_reals;                  // by bit pattern
    IntTable32 m_dates;                  // by bit pattern
    IntTable32 m_uids;
    Ref m_true = UINT32_MAX;
    Ref m_false = UINT32_MAX;
    QString m_error;                     // the first misuse seen; finish() reports it
    // The file as layOut() fixed it.
    bool m_laidOut = false;
    Ref m_top = 0;
    int m_refSize = 0;
    int m_offsetSize = 0;
    std::uint64_t m_tableOffset = 0;
    std::uint64_t m_total = 0;

    Ref newObject();
    Ref pushScalar(const std::uint8_t* bytes, std::size_t n); // one object of these bytes
    Ref pushString(const char16_t* units, std::size_t count, bool ascii); // its text copied
    // The object of `key` in `table`, made from the bytes `encode` puts in its buffer (and
    // counts) the first time.
    template <typename Encode>
    Ref uniqueScalar(IntTable32& table, std::uint64_t key, Encode encode);
    // Appends a container (its keys, then its values) to the stream; gives its position.
    std::uint64_t pushContainer(std::uint8_t marker, std::uint64_t count, const Ref* first,
                                std::size_t firstCount, const Ref* second = nullptr,
                                std::size_t secondCount = 0);
    void fill(Ref slot, std::uint8_t marker, std::uint64_t count, const Ref* first,
              std::size_t firstCount, const Ref* second, std::size_t secondCount);
    void fail(const QString& message);
};

// The references of an array, read in place from the bytes of the reader that made it (valid
// while that reader holds them); every one has been checked to be below objectCount().
class RefList {
public:
    RefList() = default;
    RefList(const std::uint8_t* first, std::size_t count, int width)
        : m_first(first), m_count(count), m_width(width) {}
    std::size_t size() const { return m_count; }
    Ref operator[](std::size_t i) const
    {
        const std::uint8_t* p = m_first + i * static_cast<std::size_t>(m_width);
        Ref r = 0;
        for (int b = 0; b < m_width; ++b)
            r = (r << 8) | p[b];
        return r;
    }

private:
    const std::uint8_t* m_first = nullptr;
    std::size_t m_count = 0;
    int m_width = 0;
};

class BinaryPlistReader {
public:
    enum class Kind { Null, Bool, Int, Real, Date, Data, String, Uid, Array, Set, Dictionary };

    struct Object {
        Kind kind = Kind::Null;
        bool boolValue = false;
        std::int64_t intValue = 0;       // Int: the value when it fits in int64
        std::uint64_t uintValue = 0;     // Int: the value when isUnsigned
        bool isUnsigned = false;         // Int above INT64_MAX (16-byte form)
        double realValue = 0.0;          // Real, Date (seconds since 2001)
        QByteArray data;                 // Data
        QString string;                  // String
        std::uint64_t uid = 0;           // Uid
        std::vector<Ref> refs;           // Array / Set: items; Dictionary: keys then values
        std::size_t count = 0;           // Array / Set / Dictionary: number of items or pairs
    };

    // Checks magic, trailer and offset table. False with a message on anything malformed.
    bool open(const QByteArray& bytes, QString* error = nullptr);

    std::size_t objectCount() const { return m_count; }
    Ref topObject() const { return m_top; }

    // Object numbers that the offset table points at the same bytes name one object: this is
    // the lowest of them, so that a caller can decode each object once and share the result.
    Ref identity(Ref ref) const { return m_identity.empty() ? ref : m_identity[ref]; }

    // A budget in cost units (see kReadCostPerByte); 0, the default after open(), is none.
    // Every read(), readUid() and kind() is charged; once the budget is spent they fail.
    void setBudget(std::uint64_t units) { m_budget = units; m_exhausted = false; }
    // Charges work a caller does on top of reading (copies it makes); false once spent.
    bool charge(std::uint64_t units, QString* error = nullptr) const;
    std::uint64_t spent() const { return m_spent; }
    std::uint64_t budget() const { return m_budget; }

    // Decodes one object; every reference it holds is checked to be below objectCount().
    // False with a message when the object is malformed or runs past its bounds.
    bool read(Ref ref, Object& out, QString* error = nullptr) const;
    // An array's references without copying them (an archive's table of a million objects);
    // false with a message when ref is not an array or is malformed, as read() would be.
    bool readArrayRefs(Ref ref, RefList* out, QString* error = nullptr) const;
    // A UID object's value, without decoding anything else; false when ref is not a UID.
    bool readUid(Ref ref, std::uint64_t* uid, QString* error = nullptr) const;
    // Only the kind, without decoding the payload.
    bool kind(Ref ref, Kind* out, QString* error = nullptr) const;

private:
    QByteArray m_bytes;
    std::size_t m_count = 0;
    Ref m_top = 0;
    std::size_t m_tableOffset = 0;
    int m_offsetSize = 0;
    int m_refSize = 0;
    std::vector<Ref> m_identity;          // empty when every object has bytes of its own
    std::uint64_t m_budget = 0;
    mutable std::uint64_t m_spent = 0;
    mutable bool m_exhausted = false;

    bool offsetOf(Ref ref, std::size_t* out, QString* error) const;
    void findSharedObjects();
};

bool isBinaryPlist(const QByteArray& bytes);
// Whether a file whose first bytes are `head` (a few kilobytes) may be a property list: binary
// (its magic number), or XML whose root element (<plist>, or a <dict> standing alone) comes in
// the head, after a byte-order mark, white space, the XML declaration, a document type and
// comments. For refusing a large file that is none after its first bytes.
bool mayBeginPropertyList(QByteArrayView head);

// Whole property lists as Values. Containers referenced twice come back shared; cycles,
// nesting deeper than kMaxNestingDepth, a file that costs more than its budget to read and
// malformed input give no value and a message. An ASCII string with a byte above 0x7F is
// malformed.
std::optional<Value> readBinary(const QByteArray& bytes, QString* error = nullptr,
                                ReadCost* cost = nullptr);
std::optional<Value> readXml(const QByteArray& bytes, QString* error = nullptr);
std::optional<Value> read(const QByteArray& bytes, QString* error = nullptr); // either form

// Null, rectangles, opaque objects and links have no property-list form: writing one fails.
QByteArray writeBinary(const Value& value, QString* error = nullptr);
QByteArray writeXml(const Value& value, QString* error = nullptr);

// An XML property list re-encoded as a binary one (UIDs kept), for readers that walk objects.
QByteArray xmlToBinary(const QByteArray& xml, QString* error = nullptr);

} // namespace plist
