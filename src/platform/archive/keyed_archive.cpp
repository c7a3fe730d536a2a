#include "platform/archive/keyed_archive.h"

#include "platform/archive/property_list.h"
#include "platform/archive/lookup_tables.h"
#include "platform/crypto/secure_bytes.h"
#include "platform/crypto/secure_value.h"
#include "platform/services/memory_tuning.h"
#include "platform/services/parallel_parts.h"

#include <QLocale>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <numeric>
#include <unordered_map>

namespace {

const QString kNull = QStringLiteral("$null");
const QString kClass = QStringLiteral("$class");
const QString kClassName = QStringLiteral("$classname");
const QString kClasses = QStringLiteral("$classes");
const QString kKeys = QStringLiteral("NS.keys");
const QString kObjects = QStringLiteral("NS.objects");
const QString kString = QStringLiteral("NS.string");
const QString kBytes = QStringLiteral("NS.bytes");
const QString kData = QStringLiteral("NS.data");
const QString kTime = QStringLiteral("NS.time");
const QString kSpecial = QStringLiteral("NS.special");
const QString kRectVal = QStringLiteral("NS.rectval");

constexpr std::uint64_t kRectSpecial = 3;

void setError(QString* error, const QString& message)
{
    if (error)
        *error = message;
}

std::uint64_t bitsOf(double d)
{
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}

QString numberText(double d)
{
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

// ================================================================ writing

class Archiver {
public:
    // Data of the graph written from elsewhere (KeyedArchiver::LateData), or none.
    void setLateData(const KeyedArchiver::LateData* late) { m_late = late; }

    // Encodes the graph of `root`; top() then finishes the archive's objects. With late data,
    // its stand-in must be in the graph: an archive without it would lack that part.
    bool archive(const Value& root, QString* error)
    {
        m_objects.push_back(m_w.addString(kNull));
        bool encoded = encode(root, 0, &m_rootUid);
        if (encoded && m_late && !m_lateDataPlaced)
            encoded = fail(QStringLiteral("The late data's stand-in is not in the archive."));
        if (!encoded) {
            setError(error, m_error);
            return false;
        }
        return true;
    }

    // The archive of an array of the dictionaries `elements`, each written with the entries
    // `form` gives, as the archive of an array of such edited copies would be.
    bool archiveArray(const std::vector<const Dictionary*>& elements,
                      const KeyedArchiver::DictionaryForm& form, QString* error)
    {
        m_objects.push_back(m_w.addString(kNull));
        // Room for as many objects as the elements have entries, for as many strings as they
        // have string values (most of them new strings, in a large document) and keys, and for
        // as many dates as they have dates (each record's own times, a date object and its
        // time apiece), so that the tables grow as little as they can. What an element holds
        // is read from a few elements spread over the array.
        const ElementShape shape = shapeOf(elements);
        m_strings.reserve(elements.size() * shape.strings + shape.entries);
        m_dates.reserve(elements.size() * shape.dates);
        m_w.reserveReals(elements.size() * shape.dates);
        const std::size_t entries = elements.size() * shape.entries;
        m_objects.reserve(entries + elements.size());
        m_uidRefs.reserve(entries + elements.size());
        const std::uint64_t slot = reserveUid();
        std::vector<plist::Ref> items;
        items.reserve(elements.size());
        for (std::size_t i = 0; i < elements.size(); ++i) {
            prefetchAhead(elements, i);
            std::uint64_t child = 0;
            if (!encodeFormed(*elements[i], form, 1, &child)) {
                setError(error, m_error);
                return false;
            }
            items.push_back(uidRef(child));
        }
        const std::uint64_t cls = cachedClassUid(m_arrayClass, QStringLiteral("NSMutableArray"));
        m_objects[slot] = m_w.addDictionary({key(kObjects), key(kClass)},
                                            {m_w.addArray(std::move(items)), uidRef(cls)});
        m_rootUid = slot;
        return true;
    }

    // The archive's top object, once every object of the graph is in (after archive() or
    // archiveArray()); the writer then makes the file.
    plist::Ref top()
    {
        const std::uint64_t rootUid = m_rootUid;
        // Every object of the graph is in; what found repeated ones is let go of before the
        // file is made, which is the largest thing an archive holds.
        releaseLookups();
        const plist::Ref objects = m_w.addArray(m_objects.data(), m_objects.size());
        RefTable().swap(m_objects); // assigning {} would keep its room
        const plist::Ref top = m_w.addDictionary({m_w.addString(QStringLiteral("root"))},
                                                 {m_w.addUid(rootUid)});
        const plist::Ref archive = m_w.addDictionary(
            {m_w.addString(QStringLiteral("$version")), m_w.addString(QStringLiteral("$archiver")),
             m_w.addString(QStringLiteral("$top")), m_w.addString(QStringLiteral("$objects"))},
            {m_w.addInt(100000), m_w.addString(QStringLiteral("NSKeyedArchiver")), top, objects});
        return archive;
    }

    plist::BinaryPlistWriter& writer() { return m_w; }

private:

    void releaseLookups()
    {
        m_containers = {};
        m_strings = {};
        m_ints = {};
        m_uints = {};
        m_reals = {};
        m_dates = {};
        // Swapped with empty ones: assigning {} to a vector keeps its room.
        RefTable().swap(m_uidRefs);
        std::vector<plist::Ref>().swap(m_keyStack);
        std::vector<plist::Ref>().swap(m_valueStack);
    }

    // The most entries, string values and dates an element has, of a few spread over `elements`.
    struct ElementShape {
        std::size_t entries = 0, strings = 0, dates = 0;
    };
    static ElementShape shapeOf(const std::vector<const Dictionary*>& elements)
    {
        constexpr std::size_t kSamples = 16;
        ElementShape shape;
        const std::size_t n = elements.size();
        const std::size_t step = n < kSamples ? 1 : n / kSamples;
        for (std::size_t i = 0; i < n; i += step) {
            const Dictionary& d = *elements[i];
            std::size_t strings = 0, dates = 0;
            for (const auto& entry : d) {
                strings += entry.second.isString();
                dates += entry.second.isDate();
            }
            shape.entries = std::max<std::size_t>(shape.entries, d.size());
            shape.strings = std::max(shape.strings, strings);
            shape.dates = std::max(shape.dates, dates);
        }
        return shape;
    }

    plist::BinaryPlistWriter m_w;
    std::uint64_t m_rootUid = 0;
    const KeyedArchiver::LateData* m_late = nullptr;
    bool m_lateDataPlaced = false; // its stand-in was found, and the late data put in its place
    // The two tables by UID; large blocks, so that they go back to the system when freed.
    using RefTable = std::vector<plist::Ref, plist::BlockAllocator<plist::Ref>>;
    RefTable m_objects;                                    // by UID
    // Container address -> its UID; kInProgress is set while its children are archived.
    plist::IntTable m_containers;
    static constexpr std::uint64_t kInProgress = std::uint64_t(1) << 63;
    plist::StringViewTable m_strings; // views into the graph being archived, which outlives it
    plist::IntTable32 m_ints, m_uints, m_reals, m_dates; // value -> its UID
    std::uint64_t m_bools[2] = {0, 0};
    QHash<QString, std::uint64_t> m_classUids;
    std::uint64_t m_dictionaryClass = 0, m_arrayClass = 0, m_dateClass = 0;
    RefTable m_uidRefs;                                    // UID -> its plist object, once made
    QHash<const QString*, plist::Ref> m_keyRefs;           // the fixed keys of archived objects
    QString m_error;

    static constexpr plist::Ref kNoRef = UINT32_MAX;

    // The plist object of a fixed key (one of the k* constants above), made once.
    plist::Ref key(const QString& name)
    {
        auto it = m_keyRefs.find(&name);
        if (it == m_keyRefs.end())
            it = m_keyRefs.insert(&name, m_w.addString(name));
        return *it;
    }

    plist::Ref uidRef(std::uint64_t uid)
    {
        if (uid >= m_uidRefs.size()) {
            // Into the room reserved first, a run of pages at a time (room reserved but never
            // reached takes no memory), then doubling.
            constexpr std::size_t kRun = 16384;
            const std::size_t room = m_uidRefs.capacity();
            const std::size_t wanted = std::max<std::size_t>(uid + 1, m_uidRefs.size() + kRun);
            m_uidRefs.resize(uid < room ? std::min(wanted, room)
                                        : std::max<std::size_t>(uid + 1, m_uidRefs.size() * 2),
                             kNoRef);
        }
        plist::Ref& ref = m_uidRefs[uid];
        if (ref == kNoRef)
            ref = m_w.addDistinctUid(uid);
        return ref;
    }

    std::uint64_t cachedClassUid(std::uint64_t& cache, const QString& name)
    {
        if (!cache)
            cache = knownClassUid(name);
        return cache;
    }

    std::uint64_t newUid(plist::Ref ref)
    {
        m_objects.push_back(ref);
        return m_objects.size() - 1;
    }

    std::uint64_t reserveUid()
    {
        return newUid(0);
    }

    std::uint64_t classUid(const QString& name, const QStringList& chain)
    {
        // One class object per distinct name and chain, so a foreign chain is kept as it was.
        const QString id = name + QChar(0) + chain.join(QChar(0));
        if (auto it = m_classUids.constFind(id); it != m_classUids.constEnd())
            return *it;
        std::vector<plist::Ref> chainRefs;
        for (const QString& c : chain)
            chainRefs.push_back(m_w.addString(c));
        const plist::Ref dict = m_w.addDictionary(
            {m_w.addString(kClasses), m_w.addString(kClassName)},
            {m_w.addArray(std::move(chainRefs)), m_w.addString(name)});
        const std::uint64_t uid = newUid(dict);
        m_classUids.insert(id, uid);
        return uid;
    }

    std::uint64_t knownClassUid(const QString& name)
    {
        if (name == QLatin1String("NSMutableDictionary"))
            return classUid(name, {name, QStringLiteral("NSDictionary"), QStringLiteral("NSObject")});
        if (name == QLatin1String("NSMutableArray"))
            return classUid(name, {name, QStringLiteral("NSArray"), QStringLiteral("NSObject")});
        if (name == QLatin1String("NSMutableString"))
            return classUid(name, {name, QStringLiteral("NSString"), QStringLiteral("NSObject")});
        return classUid(name, {name, QStringLiteral("NSObject")});
    }

    // The UID of a scalar, made with `make` the first time its key is seen.
    template <typename Make>
    std::uint64_t uniqued(plist::IntTable32& table, std::uint64_t key, Make make)
    {
        // The UID about to be made is the next one, so one probe both finds and records it.
        if (const std::uint32_t* known =
                table.findOrInsert(key, static_cast<std::uint32_t>(m_objects.size())))
            return *known;
        return newUid(make());
    }

    bool fail(const QString& message)
    {
        if (m_error.isEmpty())
            m_error = message;
        return false;
    }

    // An inline scalar of an opaque object's field.
    bool inlineScalar(const Value& v, plist::Ref* out)
    {
        switch (v.type()) {
        case Value::Type::Bool: *out = m_w.addBool(v.toBool()); return true;
        case Value::Type::Int: *out = m_w.addInt(v.toInt64()); return true;
        case Value::Type::UInt: *out = m_w.addUInt(v.toUInt64()); return true;
        case Value::Type::Real: *out = m_w.addReal(v.toDouble()); return true;
        case Value::Type::String: *out = m_w.addString(*v.stringPtr()); return true;
        case Value::Type::Data: *out = m_w.addData(*v.dataPtr()); return true;
        case Value::Type::Date: *out = m_w.addDate(v.toDate().secondsSince2001); return true;
        default: return fail(QStringLiteral("an archived field holds a %1 inline")
                                 .arg(QLatin1String(Value::typeName(v.type()))));
        }
    }

    bool encodeNode(const OpaqueObject::Node& node, int depth, plist::Ref* out)
    {
        if (depth > plist::kMaxNestingDepth)
            return fail(QStringLiteral("the object graph nests too deeply"));
        switch (node.kind) {
        case OpaqueObject::Node::Kind::Inline: return inlineScalar(node.value, out);
        case OpaqueObject::Node::Kind::Reference: {
            std::uint64_t uid = 0;
            if (!encode(node.value, depth + 1, &uid))
                return false;
            *out = uidRef(uid);
            return true;
        }
        case OpaqueObject::Node::Kind::Array: {
            std::vector<plist::Ref> items;
            items.reserve(node.items.size());
            for (const auto& item : node.items) {
                plist::Ref r = 0;
                if (!encodeNode(item, depth + 1, &r))
                    return false;
                items.push_back(r);
            }
            *out = m_w.addArray(std::move(items));
            return true;
        }
        case OpaqueObject::Node::Kind::Dictionary: {
            std::vector<plist::Ref> keys, values;
            for (const auto& [key, item] : node.entries) {
                plist::Ref r = 0;
                if (!encodeNode(item, depth + 1, &r))
                    return false;
                keys.push_back(m_w.addString(key));
                values.push_back(r);
            }
            *out = m_w.addDictionary(std::move(keys), std::move(values));
            return true;
        }
        }
        return false;
    }

    enum class Entry { New, Done, Failed };

    // A container seen before gives its UID (Done); a new one gets a reserved UID (New).
    Entry enter(const void* p, int depth, std::uint64_t* uid)
    {
        const auto key = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p));
        const std::uint64_t slot = m_objects.size();
        if (const std::uint64_t* known = m_containers.findOrInsert(key, slot | kInProgress)) {
            if (*known & kInProgress) {
                fail(QStringLiteral("the object graph has a cycle"));
                return Entry::Failed;
            }
            *uid = *known;
            return Entry::Done;
        }
        if (depth > plist::kMaxNestingDepth) {
            fail(QStringLiteral("the object graph nests too deeply"));
            return Entry::Failed;
        }
        reserveUid();
        *uid = slot;
        return Entry::New;
    }

    void leave(const void* p, std::uint64_t slot)
    {
        m_containers.insert(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p)), slot);
    }

    // The keys and values of the dictionaries being archived, as plist references: one run
    // per open dictionary on two stacks, so that a dictionary allocates no lists of its own.
    // A nested dictionary's run is pushed and popped between two entries of its parent.
    std::vector<plist::Ref> m_keyStack, m_valueStack;

    struct Entries {
        std::size_t base; // where the dictionary's run starts on both stacks
    };
    Entries openEntries() { return Entries{m_keyStack.size()}; }

    // A large document is mostly strings that are looked up once each: start fetching their
    // text, then their table slots, so that the lookups that follow overlap their waits.
    void prefetchStrings(const Dictionary& d) const
    {
        prefetchTexts(d);
        prefetchSlots(d);
    }
    static void prefetchTexts(const Dictionary& d)
    {
        for (const auto& entry : d)
            if (const QString* s = entry.second.stringPtr())
                __builtin_prefetch(s->constData());
    }
    void prefetchSlots(const Dictionary& d) const
    {
        for (const auto& entry : d)
            if (const QString* s = entry.second.stringPtr())
                m_strings.prefetch(*s);
    }

    // The records of a document are archived one after another, and each is several waits
    // for memory deep: the dictionary, its values, their texts, the texts' table slots. Each
    // step is started for a later record while this one is archived, the next step once the
    // one before has had time to arrive, so that the waits overlap rather than add up.
    void prefetchAhead(const std::vector<const Dictionary*>& elements, std::size_t i) const
    {
        const std::size_t n = elements.size();
        if (i + 6 < n)
            __builtin_prefetch(elements[i + 6]);
        if (i + 4 < n && !elements[i + 4]->isEmpty()) {
            const Dictionary& d = *elements[i + 4];
            const auto* values = reinterpret_cast<const char*>(&(*d.begin()).second);
            const std::size_t bytes = d.size() * sizeof(Value);
            for (std::size_t at = 0; at < bytes; at += 64)
                __builtin_prefetch(values + at);
            __builtin_prefetch(values + bytes - 1);
        }
        if (i + 2 < n)
            prefetchTexts(*elements[i + 2]);
        if (i == 0 && n != 0)
            prefetchStrings(*elements[0]);
        if (i + 1 < n)
            prefetchSlots(*elements[i + 1]);
    }

    // The UIDs of dictionary keys by their buffer: the keys of a document's records are a
    // dozen strings shared by every record, so a key is looked up by its text once and then
    // recognised by address. The graph is not changed while it is archived, so an address
    // keeps its text.
    struct KeySlot {
        const QChar* data = nullptr;
        qsizetype size = -1;
        std::uint64_t uid = 0;
    };
    std::array<KeySlot, 64> m_keySlots{};

    bool encodeKey(const QString& key, std::uint64_t* uid)
    {
        KeySlot& slot = m_keySlots[(reinterpret_cast<std::uintptr_t>(key.constData()) >> 4) % 64];
        if (slot.data == key.constData() && slot.size == key.size()) {
            *uid = slot.uid;
            return true;
        }
        if (!encodeString(key, uid))
            return false;
        // "$null" is written as a new object each time, so it is never recognised by address.
        if (key != kNull)
            slot = KeySlot{key.constData(), key.size(), *uid};
        return true;
    }

    bool addEntry(const QString& key, const Value& item, int depth)
    {
        std::uint64_t keyUid = 0, valueUid = 0;
        if (!encodeKey(key, &keyUid) || !encode(item, depth + 1, &valueUid))
            return false;
        m_keyStack.push_back(uidRef(keyUid));
        m_valueStack.push_back(uidRef(valueUid));
        return true;
    }

    void writeDictionary(std::uint64_t slot, Entries entries)
    {
        const std::uint64_t clsUid =
            cachedClassUid(m_dictionaryClass, QStringLiteral("NSMutableDictionary"));
        const std::size_t n = m_keyStack.size() - entries.base;
        // Made in this order: the keys' list, the values' list, the class reference.
        const plist::Ref keys = m_w.addArray(m_keyStack.data() + entries.base, n);
        const plist::Ref values = m_w.addArray(m_valueStack.data() + entries.base, n);
        const plist::Ref clsRef = uidRef(clsUid);
        m_keyStack.resize(entries.base);
        m_valueStack.resize(entries.base);
        m_objects[slot] = m_w.addDictionary({key(kKeys), key(kObjects), key(kClass)}, {keys, values, clsRef});
    }

    // A dictionary written with the entries `form` gives: a new object each time, as an edited
    // copy of it would be.
    bool encodeFormed(const Dictionary& d, const KeyedArchiver::DictionaryForm& form, int depth,
                      std::uint64_t* uid)
    {
        if (depth > plist::kMaxNestingDepth)
            return fail(QStringLiteral("the object graph nests too deeply"));
        const std::uint64_t slot = reserveUid();
        // The writer captures one pointer, so that the EntryWriter holds it without an
        // allocation per dictionary.
        struct Pending {
            Archiver* self;
            int depth;
            bool ok = true;
        } pending{this, depth};
        const Entries entries = openEntries();
        form(d, [p = &pending](const QString& key, const Value& item) {
            if (p->ok)
                p->ok = p->self->addEntry(key, item, p->depth);
        });
        if (!pending.ok)
            return false;
        writeDictionary(slot, entries);
        *uid = slot;
        return true;
    }

    bool encodeString(const QString& s, std::uint64_t* uid)
    {
        if (s == kNull) {
            // A plain "$null" would read back as nil; the mutable-string form keeps it.
            const plist::Ref dict = m_w.addDictionary(
                {m_w.addString(kString), m_w.addString(kClass)},
                {m_w.addString(s), m_w.addUid(knownClassUid(QStringLiteral("NSMutableString")))});
            *uid = newUid(dict);
            return true;
        }
        if (const std::uint32_t* known =
                m_strings.findOrInsert(QStringView(s), static_cast<std::uint32_t>(m_objects.size()))) {
            *uid = *known;
            return true;
        }
        // The graph outlives the archive's writing (as the table's views already need): the
        // writer holds where the text is, not a second copy of every text of a document.
        *uid = newUid(m_w.addDistinctKeptString(s));
        return true;
    }

    bool encode(const Value& v, int depth, std::uint64_t* uid)
    {
        switch (v.type()) {
        case Value::Type::Null: *uid = 0; return true;
        case Value::Type::Bool: {
            const int i = v.toBool() ? 1 : 0;
            if (!m_bools[i])
                m_bools[i] = newUid(m_w.addBool(i));
            *uid = m_bools[i];
            return true;
        }
        case Value::Type::Int: {
            const std::int64_t n = v.toInt64();
            *uid = uniqued(m_ints, static_cast<std::uint64_t>(n), [&] { return m_w.addInt(n); });
            return true;
        }
        case Value::Type::UInt: {
            const std::uint64_t n = v.toUInt64();
            if (n <= static_cast<std::uint64_t>(INT64_MAX))
                *uid = uniqued(m_ints, n, [&] { return m_w.addInt(static_cast<std::int64_t>(n)); });
            else
                *uid = uniqued(m_uints, n, [&] { return m_w.addUInt(n); });
            return true;
        }
        case Value::Type::Real: {
            const double d = v.toDouble();
            *uid = uniqued(m_reals, bitsOf(d), [&] { return m_w.addReal(d); });
            return true;
        }
        case Value::Type::String: return encodeString(*v.stringPtr(), uid);
        case Value::Type::Data: {
            const QByteArray& bytes = *v.dataPtr();
            // The stand-in of late data is known by its buffer, which every copy shares.
            if (m_late && !bytes.isEmpty() && bytes.constData() == m_late->standIn.constData()) {
                // Its bytes can be given once only: a second place would hold none of them.
                if (m_lateDataPlaced)
                    return fail(QStringLiteral("The late data's stand-in is in the archive twice."));
                m_lateDataPlaced = true;
                *uid = newUid(m_w.addDataFrom(m_late->size, m_late->source));
            } else
                *uid = newUid(m_w.addData(bytes));
            return true;
        }
        case Value::Type::Date: {
            const double t = v.toDate().secondsSince2001;
            if (const std::uint32_t* known =
                    m_dates.findOrInsert(bitsOf(t), static_cast<std::uint32_t>(m_objects.size()))) {
                *uid = *known;
                return true;
            }
            const std::uint64_t slot = reserveUid();
            const std::uint64_t cls = cachedClassUid(m_dateClass, QStringLiteral("NSDate"));
            m_objects[slot] = m_w.addDictionary({key(kTime), key(kClass)},
                                                {m_w.addReal(t), uidRef(cls)});
            *uid = slot;
            return true;
        }
        case Value::Type::Rect: {
            const std::uint64_t slot = reserveUid();
            const std::uint64_t cls = knownClassUid(QStringLiteral("NSValue"));
            m_objects[slot] = m_w.addDictionary(
                {m_w.addString(kSpecial), m_w.addString(kRectVal), m_w.addString(kClass)},
                {m_w.addInt(kRectSpecial), m_w.addString(rectToString(v.toRect())), m_w.addUid(cls)});
            *uid = slot;
            return true;
        }
        case Value::Type::Array: {
            const ArrayPtr a = v.toArray();
            std::uint64_t slot = 0;
            switch (enter(a.get(), depth, &slot)) {
            case Entry::Failed: return false;
            case Entry::Done: *uid = slot; return true;
            case Entry::New: break;
            }
            std::vector<plist::Ref> items;
            items.reserve(a->size());
            for (const Value& item : *a) {
                std::uint64_t child = 0;
                if (!encode(item, depth + 1, &child))
                    return false;
                items.push_back(uidRef(child));
            }
            const std::uint64_t cls = cachedClassUid(m_arrayClass, QStringLiteral("NSMutableArray"));
            m_objects[slot] = m_w.addDictionary({key(kObjects), key(kClass)},
                                                {m_w.addArray(std::move(items)), uidRef(cls)});
            leave(a.get(), slot);
            *uid = slot;
            return true;
        }
        case Value::Type::Dictionary: {
            const DictionaryPtr d = v.toDictionary();
            std::uint64_t slot = 0;
            switch (enter(d.get(), depth, &slot)) {
            case Entry::Failed: return false;
            case Entry::Done: *uid = slot; return true;
            case Entry::New: break;
            }
            const Entries entries = openEntries();
            prefetchStrings(*d);
            for (const auto& [key, item] : *d)
                if (!addEntry(key, item, depth))
                    return false;
            writeDictionary(slot, entries);
            leave(d.get(), slot);
            *uid = slot;
            return true;
        }
        case Value::Type::Object: {
            const OpaquePtr o = v.toObject();
            std::uint64_t slot = 0;
            switch (enter(o.get(), depth, &slot)) {
            case Entry::Failed: return false;
            case Entry::Done: *uid = slot; return true;
            case Entry::New: break;
            }
            std::vector<plist::Ref> keys, values;
            for (const auto& [key, node] : o->fields) {
                if (key == kClass)
                    continue;
                plist::Ref r = 0;
                if (!encodeNode(node, depth + 1, &r))
                    return false;
                keys.push_back(m_w.addString(key));
                values.push_back(r);
            }
            // The chain exactly as it was read, even an empty one, so the object comes back the same.
            const QStringList& chain = o->classes;
            keys.push_back(m_w.addString(kClass));
            values.push_back(m_w.addUid(classUid(o->className, chain)));
            m_objects[slot] = m_w.addDictionary(std::move(keys), std::move(values));
            leave(o.get(), slot);
            *uid = slot;
            return true;
        }
        case Value::Type::Link: return fail(QStringLiteral("a link cannot be archived"));
        }
        return fail(QStringLiteral("unknown value type"));
    }
};

// ================================================================ reading

using Reader = plist::BinaryPlistReader;
using Kind = Reader::Kind;

// Decoded plist objects are reused, so that their buffers are not allocated afresh for each of
// the millions of objects of a large document.
class ObjectPool {
public:
    ~ObjectPool()
    {
        // What a pooled object still holds alone (a string read and then dropped) may be a
        // decrypted record's text.
        for (const auto& obj : m_free) {
            crypto::secureWipe(obj->string);
            crypto::secureWipe(obj->data);
        }
    }

    std::unique_ptr<Reader::Object> take()
    {
        if (m_free.empty())
            return std::make_unique<Reader::Object>();
        auto obj = std::move(m_free.back());
        m_free.pop_back();
        return obj;
    }
    void give(std::unique_ptr<Reader::Object> obj) { m_free.push_back(std::move(obj)); }

private:
    std::vector<std::unique_ptr<Reader::Object>> m_free;
};

class Scratch {
public:
    explicit Scratch(ObjectPool& pool) : m_pool(pool), m_obj(pool.take()) {}
    ~Scratch() { m_pool.give(std::move(m_obj)); }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    Reader::Object& operator*() { return *m_obj; }
    Reader::Object* operator->() { return m_obj.get(); }

private:
    ObjectPool& m_pool;
    std::unique_ptr<Reader::Object> m_obj;
};

class Unarchiver {
public:
    Unarchiver() = default;
    Unarchiver(const Unarchiver&) = delete;
    Unarchiver& operator=(const Unarchiver&) = delete;

    ~Unarchiver()
    {
        // The binary form made from XML input holds the archive's strings: wipe it once the
        // reader has let go of it. Cached scalars that were not handed out (the UTF-8 bytes of
        // a string object) are wiped too; those handed out belong to the result.
        m_reader = Reader();
        crypto::secureWipe(m_converted);
        for (Value& v : m_scalars)
            crypto::secureWipe(v);
        for (auto& [uid, v] : m_kept)
            crypto::secureWipe(v);
    }

    bool unarchive(const QByteArray& bytes, const QString& topKey, Value* out, QString* error)
    {
        if (!load(bytes, topKey, out))
        {
            setError(error, m_error.isEmpty() ? QStringLiteral("not a keyed archive") : m_error);
            return false;
        }
        return true;
    }

    plist::ReadCost cost() const { return {m_reader.spent(), m_reader.budget()}; }
    void setSpareEntries(std::size_t n) { m_spareEntries = n; }

private:
    // A value (string, number, data, date) is cached only when it is met a second time: most
    // are met once, and keeping them would copy and free a million values for nothing.
    // Containers and opaque objects are always cached, since one met twice must come back as
    // the same object.
    enum State : std::uint8_t { Unvisited, InProgress, SeenOnce, Done };
    // Names that the reader looks up in every object, recognised once per plist string.
    enum KeyCode : std::int8_t {
        Unknown = -1, Other = 0, Class, Keys, Objects, String, Bytes, DataKey, Time, Special,
        RectVal, ClassName, Classes
    };

    // What the decoding of one archive knows by UID and by plist object. The threads that
    // decode a large array together share their decoder's tables: they only read them, but for
    // the states, which they change atomically.
    struct Tables {
        plist::RefList objectRefs;          // UID -> plist object, read in place
        // UID -> the first UID whose plist object is the same bytes; empty when there is none.
        std::vector<std::uint64_t> sameAs;
        // UID -> its State in the top two bits and, once decoded and kept (Done), where its
        // value is kept below them (see keptValue). Most UIDs are met once and never kept, so
        // a UID costs four bytes here rather than a whole Value.
        std::vector<std::uint32_t> uidStates;
        std::vector<Value> cached;
        // The items of arrays that helper threads decoded, kept where their array holds them
        // rather than copied: a document's hundred thousand records are not held twice.
        struct KeptItems {
            std::uint32_t firstPlace;       // the place of the first item
            ArrayPtr array;
        };
        std::vector<KeptItems> keptItems;   // by firstPlace

        // The place the next array's first item takes: the places after the last array's.
        std::uint32_t nextItemPlace() const
        {
            return keptItems.empty() ? 0
                                     : keptItems.back().firstPlace +
                                           static_cast<std::uint32_t>(keptItems.back().array->size());
        }
        // plist ref -> KeyCode, for the few strings that are the keys of archived objects.
        plist::IntTable keyCodes;
    };

    // A UID's state word: the state above, and where its value is kept below: 1 + its index
    // in cached, or, with kItemPlace set, the place of an item among the kept items.
    static constexpr int kStateShift = 30;
    static constexpr std::uint32_t kItemPlace = std::uint32_t(1) << 29;
    static constexpr std::uint32_t kPlaceMask = kItemPlace - 1;
    static constexpr std::uint32_t stateWord(State state, std::uint32_t place = 0)
    {
        return (std::uint32_t(state) << kStateShift) | place;
    }
    static constexpr State stateIn(std::uint32_t word) { return State(word >> kStateShift); }

    Reader m_reader;
    QByteArray m_converted;                 // the binary form of XML input
    ObjectPool m_pool;
    Tables m_ownTables;
    Tables* m_t = &m_ownTables;             // a helper thread's are its decoder's
    // Scalars read outside decode() (string, data and inline values, keys of foreign objects),
    // by plist object: a long string that many objects refer to is read once and shared.
    QHash<plist::Ref, Value> m_scalars;
    // A helper thread decodes items of one array at m_itemDepth, and below them only values
    // without identity, which it keeps here (rather than in the shared tables) once met twice.
    bool m_helper = false;
    int m_itemDepth = -1;
    std::unordered_map<std::uint64_t, Value> m_kept;
    std::unordered_map<plist::Ref, KeyCode> m_helperKeyCodes;
    // The classes met, by UID, with the kind of value each decodes to.
    enum class ClassKind { Dictionary, Array, String, Data, Date, Value, Other };
    struct ClassInfo {
        QString name;
        QStringList chain;
        ClassKind kind = ClassKind::Other;
    };
    std::unordered_map<std::uint64_t, ClassInfo> m_classes; // node-based: entries stay put
    QString m_error;
    std::size_t m_spareEntries = 0;         // room each dictionary is made with beyond its entries

    bool fail(const QString& message)
    {
        if (m_error.isEmpty())
            m_error = message;
        return false;
    }

    bool readObject(plist::Ref ref, Reader::Object& obj)
    {
        QString err;
        if (!m_reader.read(ref, obj, &err))
            return fail(err);
        return true;
    }

    bool readString(plist::Ref ref, QString* out)
    {
        Scratch objScratch(m_pool);
        Reader::Object& obj = *objScratch;
        if (!readObject(ref, obj))
            return false;
        if (obj.kind != Kind::String)
            return fail(QStringLiteral("a key is not a string"));
        *out = std::move(obj.string);
        return true;
    }

    // A scalar object read once and then shared; *kind tells what it was (Null when the
    // object is not a scalar, which is then left to the caller).
    bool sharedScalar(plist::Ref number, Value* out, Kind* kind)
    {
        const plist::Ref ref = m_reader.identity(number);
        if (auto it = m_scalars.constFind(ref); it != m_scalars.constEnd()) {
            *out = *it;
            *kind = kindOfValue(*out);
            return true;
        }
        Scratch objScratch(m_pool);
        Reader::Object& obj = *objScratch;
        if (!readObject(ref, obj))
            return false;
        if (!scalar(obj, out)) {
            *kind = Kind::Null;
            *out = Value();
            return true;
        }
        *kind = obj.kind;
        m_scalars.insert(ref, *out);
        return true;
    }

    static Kind kindOfValue(const Value& v)
    {
        switch (v.type()) {
        case Value::Type::Bool: return Kind::Bool;
        case Value::Type::Int:
        case Value::Type::UInt: return Kind::Int;
        case Value::Type::Real: return Kind::Real;
        case Value::Type::Date: return Kind::Date;
        case Value::Type::Data: return Kind::Data;
        case Value::Type::String: return Kind::String;
        default: return Kind::Null;
        }
    }

    bool sharedString(plist::Ref ref, QString* out)
    {
        Value v;
        Kind kind;
        if (!sharedScalar(ref, &v, &kind))
            return false;
        if (kind != Kind::String)
            return fail(QStringLiteral("a key is not a string"));
        *out = *v.stringPtr();
        return true;
    }

    KeyCode keyCode(plist::Ref ref)
    {
        if (const std::uint64_t* known = m_t->keyCodes.find(ref))
            return static_cast<KeyCode>(*known);
        if (m_helper) {
            if (const auto it = m_helperKeyCodes.find(ref); it != m_helperKeyCodes.end())
                return it->second;
        }
        QString s;
        if (!readString(ref, &s))
            return Unknown;
        static const std::pair<const QString*, KeyCode> table[] = {
            {&kClass, Class}, {&kKeys, Keys}, {&kObjects, Objects}, {&kString, String},
            {&kBytes, Bytes}, {&kData, DataKey}, {&kTime, Time}, {&kSpecial, Special},
            {&kRectVal, RectVal}, {&kClassName, ClassName}, {&kClasses, Classes}};
        KeyCode code = Other;
        for (const auto& [name, c] : table)
            if (s == *name)
                code = c;
        if (m_helper) // a helper thread leaves the shared table as it is
            m_helperKeyCodes.emplace(ref, code);
        else
            m_t->keyCodes.insert(ref, static_cast<std::uint64_t>(code));
        return code;
    }

    bool load(const QByteArray& input, const QString& topKey, Value* out)
    {
        QByteArray bytes = input;
        if (!plist::isBinaryPlist(bytes)) {
            QString err;
            m_converted = plist::xmlToBinary(input, &err);
            bytes = m_converted;
            if (bytes.isEmpty())
                return fail(err.isEmpty() ? QStringLiteral("not a property list") : err);
        }
        QString err;
        if (!m_reader.open(bytes, &err))
            return fail(err);
        m_reader.setBudget(plist::readBudgetFor(static_cast<std::size_t>(std::max(input.size(), bytes.size()))));

        Reader::Object top;
        if (!readObject(m_reader.topObject(), top))
            return false;
        if (top.kind != Kind::Dictionary)
            return fail(QStringLiteral("the archive's top object is not a dictionary"));
        std::optional<plist::Ref> objectsRef, topRef, archiverRef;
        for (std::size_t i = 0; i < top.count; ++i) {
            QString key;
            if (!readString(top.refs[i], &key))
                return false;
            const plist::Ref value = top.refs[top.count + i];
            if (key == QLatin1String("$objects"))
                objectsRef = value;
            else if (key == QLatin1String("$top"))
                topRef = value;
            else if (key == QLatin1String("$archiver"))
                archiverRef = value;
        }
        if (!objectsRef || !topRef)
            return fail(QStringLiteral("the archive lacks $objects or $top"));
        if (archiverRef) {
            QString archiver;
            if (!readString(*archiverRef, &archiver))
                return false;
            if (archiver != QLatin1String("NSKeyedArchiver"))
                return fail(QStringLiteral("unknown archiver \"%1\"").arg(archiver));
        }

        Kind objectsKind = Kind::Null;
        if (!m_reader.kind(*objectsRef, &objectsKind, &err))
            return fail(err);
        if (objectsKind != Kind::Array)
            return fail(QStringLiteral("$objects is not an array"));
        if (!m_reader.readArrayRefs(*objectsRef, &m_t->objectRefs, &err))
            return fail(err);
        m_t->uidStates.assign(m_t->objectRefs.size(), stateWord(Unvisited));
        findSameObjects();

        Reader::Object topDict;
        if (!readObject(*topRef, topDict))
            return false;
        if (topDict.kind != Kind::Dictionary)
            return fail(QStringLiteral("$top is not a dictionary"));
        for (std::size_t i = 0; i < topDict.count; ++i) {
            QString key;
            if (!readString(topDict.refs[i], &key))
                return false;
            if (key != topKey)
                continue;
            std::uint64_t uid = 0;
            if (!uidAt(topDict.refs[topDict.count + i], &uid))
                return false;
            return decode(uid, 0, out);
        }
        return fail(QStringLiteral("the archive has no \"%1\" object").arg(topKey));
    }

    // UIDs whose plist objects are the same bytes (the same object number, or numbers the
    // offset table points at one place) are one object, decoded once. UID 0 stays nil.
    void findSameObjects()
    {
        m_t->sameAs.clear();
        std::vector<bool> seen(m_reader.objectCount(), false);
        bool shared = false;
        for (std::size_t uid = 1; uid < m_t->objectRefs.size() && !shared; ++uid) {
            const plist::Ref ref = m_reader.identity(m_t->objectRefs[uid]);
            shared = seen[ref];
            seen[ref] = true;
        }
        if (!shared)
            return;
        std::unordered_map<plist::Ref, std::uint64_t> first;
        m_t->sameAs.resize(m_t->objectRefs.size());
        for (std::size_t uid = 0; uid < m_t->objectRefs.size(); ++uid)
            m_t->sameAs[uid] = uid == 0 ? 0
                                     : first.try_emplace(m_reader.identity(m_t->objectRefs[uid]), uid).first->second;
    }

    std::uint64_t sameObject(std::uint64_t uid) const { return m_t->sameAs.empty() ? uid : m_t->sameAs[uid]; }

    bool uidAt(plist::Ref ref, std::uint64_t* uid)
    {
        QString err;
        if (!m_reader.readUid(ref, uid, &err))
            return fail(err);
        if (*uid >= m_t->objectRefs.size())
            return fail(QStringLiteral("UID %1 is out of range").arg(*uid));
        return true;
    }

    // Appends the UIDs of a list of references to *out.
    bool uidList(plist::Ref ref, std::vector<std::uint64_t>* out)
    {
        Scratch objScratch(m_pool);
        Reader::Object& obj = *objScratch;
        if (!readObject(ref, obj))
            return false;
        if (obj.kind != Kind::Array && obj.kind != Kind::Set)
            return fail(QStringLiteral("a list of references is not an array"));
        out->reserve(out->size() + obj.refs.size());
        for (plist::Ref r : obj.refs) {
            std::uint64_t uid = 0;
            if (!uidAt(r, &uid))
                return false;
            out->push_back(uid);
        }
        return true;
    }

    static ClassKind classKind(const QString& name)
    {
        if (name == QLatin1String("NSMutableDictionary") || name == QLatin1String("NSDictionary"))
            return ClassKind::Dictionary;
        if (name == QLatin1String("NSMutableArray") || name == QLatin1String("NSArray"))
            return ClassKind::Array;
        if (name == QLatin1String("NSMutableString") || name == QLatin1String("NSString"))
            return ClassKind::String;
        if (name == QLatin1String("NSMutableData") || name == QLatin1String("NSData"))
            return ClassKind::Data;
        if (name == QLatin1String("NSDate"))
            return ClassKind::Date;
        if (name == QLatin1String("NSValue"))
            return ClassKind::Value;
        return ClassKind::Other;
    }

    // The class object of `uid`, read once; null (with the error set) when it is malformed.
    const ClassInfo* classOf(std::uint64_t uid)
    {
        if (auto it = m_classes.find(uid); it != m_classes.end())
            return &it->second;
        ClassInfo info;
        if (!readClass(uid, &info.name, &info.chain))
            return nullptr;
        info.kind = classKind(info.name);
        return &m_classes.emplace(uid, std::move(info)).first->second;
    }

    bool readClass(std::uint64_t uid, QString* name, QStringList* chain)
    {
        Scratch objScratch(m_pool);
        Reader::Object& obj = *objScratch;
        if (!readObject(m_t->objectRefs[uid], obj))
            return false;
        if (obj.kind != Kind::Dictionary)
            return fail(QStringLiteral("a class is not a dictionary"));
        bool haveName = false;
        chain->clear();
        for (std::size_t i = 0; i < obj.count; ++i) {
            const KeyCode code = keyCode(obj.refs[i]);
            if (code == Unknown)
                return false;
            const plist::Ref value = obj.refs[obj.count + i];
            if (code == ClassName) {
                if (!readString(value, name))
                    return false;
                haveName = true;
            } else if (code == Classes) {
                Scratch listScratch(m_pool);
                Reader::Object& list = *listScratch;
                if (!readObject(value, list))
                    return false;
                if (list.kind != Kind::Array)
                    return fail(QStringLiteral("$classes is not an array"));
                for (plist::Ref r : list.refs) {
                    QString c;
                    if (!readString(r, &c))
                        return false;
                    chain->append(c);
                }
            }
        }
        if (!haveName)
            return fail(QStringLiteral("a class has no $classname"));
        return true;
    }

    // The value of a scalar object; its text or bytes are moved out of `obj`.
    bool scalar(Reader::Object& obj, Value* out)
    {
        switch (obj.kind) {
        case Kind::Bool: *out = Value(obj.boolValue); return true;
        case Kind::Int:
            *out = obj.isUnsigned ? Value(obj.uintValue) : Value(obj.intValue);
            return true;
        case Kind::Real: *out = Value(obj.realValue); return true;
        case Kind::Date: *out = Value(Date{obj.realValue}); return true;
        case Kind::Data: *out = Value(std::move(obj.data)); return true;
        case Kind::String: *out = Value(std::move(obj.string)); return true;
        default: return false;
        }
    }

    bool decode(std::uint64_t uid, int depth, Value* out)
    {
        if (uid == 0) {
            *out = Value();
            return true;
        }
        if (depth > plist::kMaxNestingDepth)
            return fail(QStringLiteral("the archive nests too deeply"));
        uid = sameObject(uid);
        if (m_helper)
            return decodeInHelper(uid, depth, out);
        const std::uint32_t word = m_t->uidStates[uid];
        const State state = stateIn(word);
        switch (state) {
        case Done: *out = keptValue(word); return true;
        case InProgress: return fail(QStringLiteral("the archive has a cycle"));
        case Unvisited:
        case SeenOnce: break;
        }
        m_t->uidStates[uid] = stateWord(InProgress);
        Value v;
        if (!decodeFresh(uid, depth, &v))
            return false;
        if (state == Unvisited && !hasIdentity(v)) {
            m_t->uidStates[uid] = stateWord(SeenOnce);
            *out = std::move(v);
            return true;
        }
        if (m_t->cached.size() >= kPlaceMask)
            return fail(QStringLiteral("the archive has too many objects"));
        m_t->cached.push_back(v);
        m_t->uidStates[uid] = stateWord(Done, static_cast<std::uint32_t>(m_t->cached.size()));
        *out = std::move(v);
        return true;
    }

    std::uint32_t stateWordOf(std::uint64_t uid) const
    {
        // Atomic: helper threads may be marking other UIDs' states meanwhile.
        return std::atomic_ref<std::uint32_t>(m_t->uidStates[uid]).load(std::memory_order_relaxed);
    }
    State stateOf(std::uint64_t uid) const { return stateIn(stateWordOf(uid)); }

    // The value kept for a Done state word.
    const Value& keptValue(std::uint32_t word) const
    {
        const std::uint32_t place = word & kPlaceMask;
        if (!(word & kItemPlace))
            return m_t->cached[place - 1];
        const auto& runs = m_t->keptItems;
        const auto run = std::prev(std::upper_bound(
            runs.begin(), runs.end(), place,
            [](std::uint32_t p, const Tables::KeptItems& r) { return p < r.firstPlace; }));
        return run->array->items()[place - run->firstPlace];
    }

    // The object of `uid` decoded, whatever its state.
    bool decodeFresh(std::uint64_t uid, int depth, Value* v)
    {
        Scratch objScratch(m_pool);
        Reader::Object& obj = *objScratch;
        if (!readObject(m_t->objectRefs[uid], obj))
            return false;
        if (obj.kind == Kind::Dictionary)
            return decodeObject(obj, depth, v);
        if (!scalar(obj, v))
            return fail(QStringLiteral("object %1 has a wrong node type").arg(uid));
        return true;
    }

    // What a helper thread decodes below its items: values without identity only, which any
    // thread may decode again, met twice or not. An object with identity fails here, since
    // only one thread may make it; so does one being decoded (an item, or an array holding
    // them), which would be a cycle or an item shared.
    bool decodeInHelper(std::uint64_t uid, int depth, Value* out)
    {
        std::atomic_ref<std::uint32_t> state(m_t->uidStates[uid]);
        std::uint32_t word = state.load(std::memory_order_relaxed);
        const State seen = stateIn(word);
        if (seen == Done) {
            *out = keptValue(word);
            return true;
        }
        if (seen == InProgress)
            return fail(QStringLiteral("an item of an array is shared"));
        if (const auto it = m_kept.find(uid); it != m_kept.end()) {
            *out = it->second;
            return true;
        }
        Value v;
        if (!decodeFresh(uid, depth, &v))
            return false;
        if (hasIdentity(v))
            return fail(QStringLiteral("an object below an array's items"));
        if (seen != Unvisited ||
            !state.compare_exchange_strong(word, stateWord(SeenOnce), std::memory_order_relaxed))
            m_kept.emplace(uid, v);
        *out = std::move(v);
        return true;
    }

    static bool hasIdentity(const Value& v)
    {
        switch (v.type()) {
        case Value::Type::Array:
        case Value::Type::Dictionary:
        case Value::Type::Object:
        case Value::Type::Link: return true;
        default: return false;
        }
    }

    // An object with a $class: a known class becomes its Value, any other an OpaqueObject.
    bool decodeObject(const Reader::Object& obj, int depth, Value* out)
    {
        std::optional<plist::Ref> classRef, keysRef, objectsRef, stringRef, bytesRef, dataRef,
            timeRef, specialRef, rectRef;
        for (std::size_t i = 0; i < obj.count; ++i) {
            const KeyCode code = keyCode(obj.refs[i]);
            const plist::Ref value = obj.refs[obj.count + i];
            switch (code) {
            case Unknown: return false;
            case Class:
                if (classRef)
                    return fail(QStringLiteral("an archived object has two classes"));
                classRef = value;
                break;
            case Keys: keysRef = value; break;
            case Objects: objectsRef = value; break;
            case String: stringRef = value; break;
            case Bytes: bytesRef = value; break;
            case DataKey: dataRef = value; break;
            case Time: timeRef = value; break;
            case Special: specialRef = value; break;
            case RectVal: rectRef = value; break;
            default: break;
            }
        }
        if (!classRef)
            return fail(QStringLiteral("an archived object has no $class"));
        std::uint64_t classUid = 0;
        if (!uidAt(*classRef, &classUid))
            return false;
        classUid = sameObject(classUid);
        if (stateOf(classUid) == InProgress)
            return fail(QStringLiteral("an object is its own class"));
        const ClassInfo* cls = classOf(classUid);
        if (!cls)
            return false;
        // A helper thread fails early on a container or foreign object below its items, rather
        // than decoding what it would then fail on.
        const bool valuesOnly = m_helper && depth != m_itemDepth;
        if (valuesOnly && (cls->kind == ClassKind::Dictionary || cls->kind == ClassKind::Array ||
                           cls->kind == ClassKind::Other))
            return fail(QStringLiteral("an object below an array's items"));

        if (cls->kind == ClassKind::Dictionary) {
            if (keysRef && objectsRef) {
                bool notStringKeys = false;
                if (!decodeDictionary(*keysRef, *objectsRef, depth, out, &notStringKeys))
                    return false;
                if (!notStringKeys)
                    return true;
            } else if (!keysRef && !objectsRef && obj.count == 1) {
                *out = Value(Dictionary::create());
                return true;
            }
        } else if (cls->kind == ClassKind::Array) {
            if (objectsRef)
                return decodeArray(*objectsRef, depth, out);
            if (obj.count == 1) {
                *out = Value(Array::create());
                return true;
            }
        } else if (cls->kind == ClassKind::String) {
            Value s;
            Kind kind = Kind::Null;
            if (stringRef) {
                if (!sharedScalar(*stringRef, &s, &kind))
                    return false;
                if (kind == Kind::String) {
                    *out = std::move(s);
                    return true;
                }
            } else if (bytesRef) {
                if (!sharedScalar(*bytesRef, &s, &kind))
                    return false;
                if (kind == Kind::Data) {
                    // Converted anew for each object: charged, since many may share the bytes.
                    QString err;
                    if (!m_reader.charge(static_cast<std::uint64_t>(s.dataPtr()->size()), &err))
                        return fail(err);
                    *out = Value(QString::fromUtf8(*s.dataPtr()));
                    return true;
                }
            }
            return fail(QStringLiteral("a string object holds no string"));
        } else if (cls->kind == ClassKind::Data) {
            Value d;
            Kind kind = Kind::Null;
            if (dataRef) {
                if (!sharedScalar(*dataRef, &d, &kind))
                    return false;
                if (kind == Kind::Data) {
                    *out = std::move(d);
                    return true;
                }
            }
            return fail(QStringLiteral("a data object holds no data"));
        } else if (cls->kind == ClassKind::Date) {
            Scratch tScratch(m_pool);
            Reader::Object& t = *tScratch;
            if (timeRef) {
                if (!readObject(*timeRef, t))
                    return false;
                if (t.kind == Kind::Real || t.kind == Kind::Date) {
                    *out = Value(Date{t.realValue});
                    return true;
                }
                if (t.kind == Kind::Int && !t.isUnsigned) {
                    *out = Value(Date{static_cast<double>(t.intValue)});
                    return true;
                }
            }
            return fail(QStringLiteral("a date object holds no time"));
        } else if (cls->kind == ClassKind::Value && specialRef && rectRef && obj.count == 3) {
            Scratch specialScratch(m_pool), textScratch(m_pool);
            Reader::Object& special = *specialScratch;
            Reader::Object& text = *textScratch;
            if (!readObject(*specialRef, special) || !readObject(*rectRef, text))
                return false;
            if (special.kind == Kind::Int && !special.isUnsigned &&
                special.intValue == static_cast<std::int64_t>(kRectSpecial) &&
                text.kind == Kind::String) {
                if (auto r = rectFromString(text.string)) {
                    *out = Value(*r);
                    return true;
                }
            }
        }
        if (valuesOnly)
            return fail(QStringLiteral("an object below an array's items"));
        return decodeOpaque(obj, cls->name, cls->chain, depth, out);
    }

    // The UIDs of the containers being decoded, one run per container on a stack, so that a
    // container allocates no list of its own. Runs are read by index: decoding an item may
    // grow the stack.
    std::vector<std::uint64_t> m_uidStack;

    // Drops a container's run from the stack, whichever way its decoding ends.
    struct StackRun {
        std::vector<std::uint64_t>& stack;
        std::size_t base;
        ~StackRun() { stack.resize(base); }
    };

    // The text of a key already decoded and kept, without copying it; null when it has not
    // been kept (it is then decoded as any object).
    const QString* keptString(std::uint64_t uid, int depth) const
    {
        if (uid == 0 || depth > plist::kMaxNestingDepth)
            return nullptr;
        uid = sameObject(uid);
        const std::uint32_t word = stateWordOf(uid);
        if (stateIn(word) != Done)
            return nullptr;
        return keptValue(word).stringPtr();
    }

    // Dictionaries decoded lately, by the UIDs of their keys: one with the same key UIDs in
    // the same order takes their key list rather than building its own.
    struct KeyTemplate {
        std::vector<std::uint64_t> keyUids;
        DictionaryPtr dictionary;
    };
    std::array<KeyTemplate, 4> m_keyTemplates;
    std::size_t m_nextKeyTemplate = 0;

    const Dictionary* keyTemplate(std::size_t base, std::size_t count) const
    {
        for (const KeyTemplate& t : m_keyTemplates)
            if (t.keyUids.size() == count &&
                std::equal(t.keyUids.begin(), t.keyUids.end(), m_uidStack.begin() + base))
                return t.dictionary.get();
        return nullptr;
    }

    // Values decoded for the keys of `like`, which are the same key objects in the same order.
    bool decodeLike(const Dictionary& like, std::size_t base, std::size_t count, int depth,
                    Value* out)
    {
        std::vector<Value> values;
        values.reserve(count + m_spareEntries);
        values.resize(count);
        for (std::size_t i = 0; i < count; ++i)
            if (!decode(m_uidStack[base + count + i], depth + 1, &values[i]))
                return false;
        *out = Value(Dictionary::createWithKeysOf(like, std::move(values)));
        return true;
    }

    bool decodeDictionary(plist::Ref keysRef, plist::Ref objectsRef, int depth, Value* out,
                          bool* notStringKeys)
    {
        const StackRun run{m_uidStack, m_uidStack.size()};
        if (!uidList(keysRef, &m_uidStack))
            return false;
        const std::size_t count = m_uidStack.size() - run.base;
        if (!uidList(objectsRef, &m_uidStack))
            return false;
        if (m_uidStack.size() - run.base != 2 * count)
            return fail(QStringLiteral("a dictionary has %1 keys and %2 objects")
                            .arg(count)
                            .arg(m_uidStack.size() - run.base - count));
        if (depth < plist::kMaxNestingDepth) {
            if (const Dictionary* like = keyTemplate(run.base, count))
                return decodeLike(*like, run.base, count, depth, out);
        }
        auto dict = Dictionary::create();
        dict->reserve(count + m_spareEntries);
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint64_t keyUid = m_uidStack[run.base + i];
            Value decodedKey;
            const bool kept = keptString(keyUid, depth + 1) != nullptr;
            if (!kept) {
                if (!decode(keyUid, depth + 1, &decodedKey))
                    return false;
                if (!decodedKey.isString()) {
                    // Kept as it was read: our dictionaries are keyed by strings only.
                    *notStringKeys = true;
                    return true;
                }
            }
            Value item;
            if (!decode(m_uidStack[run.base + count + i], depth + 1, &item))
                return false;
            // Looked up again: decoding the item may have moved the kept values.
            dict->insert(kept ? *keptString(keyUid, depth + 1) : *decodedKey.stringPtr(),
                         std::move(item));
        }
        // Keys that were all distinct strings: later dictionaries of the same keys share them.
        if (count > 0 && dict->size() == count) {
            KeyTemplate& t = m_keyTemplates[m_nextKeyTemplate++ % m_keyTemplates.size()];
            t.keyUids.assign(m_uidStack.begin() + run.base, m_uidStack.begin() + run.base + count);
            t.dictionary = dict;
        }
        *out = Value(dict);
        return true;
    }

    bool decodeArray(plist::Ref objectsRef, int depth, Value* out)
    {
        const StackRun run{m_uidStack, m_uidStack.size()};
        if (!uidList(objectsRef, &m_uidStack))
            return false;
        const std::size_t count = m_uidStack.size() - run.base;
        std::vector<Value> items(count);
        const bool byHelpers = decodeWithHelpers(run.base, count, depth + 1, items);
        if (!byHelpers) {
            for (std::size_t i = 0; i < count; ++i)
                if (!decode(m_uidStack[run.base + i], depth + 1, &items[i]))
                    return false;
        }
        ArrayPtr array = Array::create(std::move(items));
        if (byHelpers)
            keepItems(run.base, array);
        *out = Value(std::move(array));
        return true;
    }

    // The items that helper threads decoded are done: those with identity are kept where
    // `array` holds them (nothing changes an array while the archive is decoded).
    void keepItems(std::size_t base, const ArrayPtr& array)
    {
        const std::uint32_t first = m_t->nextItemPlace();
        m_t->keptItems.push_back({first, array});
        for (std::size_t i = 0; i < array->size(); ++i) {
            if (const std::uint64_t uid = sameObject(m_uidStack[base + i]))
                m_t->uidStates[uid] = hasIdentity(array->at(i))
                    ? stateWord(Done, kItemPlace | (first + static_cast<std::uint32_t>(i)))
                    : stateWord(SeenOnce);
        }
    }

    // A helper thread's decoder: it reads with a copy of `main`'s reader (its own budget
    // count) and shares main's tables.
    Unarchiver(const Unarchiver& main, int itemDepth)
    {
        m_reader = main.m_reader;
        m_t = main.m_t;
        m_classes = main.m_classes;
        m_spareEntries = main.m_spareEntries;
        m_helper = true;
        m_itemDepth = itemDepth;
    }

    static constexpr std::size_t kItemsPerHelper = 2048;
    static constexpr std::size_t kItemsPerRun = 256;

    // A large array (a document's records) is decoded by several threads when its items are
    // distinct objects, not visited before, that hold values without identity: the result is
    // the one that decoding them in turn gives. Anything else (an item shared or malformed, an
    // object below an item, a budget spent) makes it give up, leaving nothing changed that
    // decoding relies on, and the caller decodes the items itself (and meets the same fault).
    // On success the items are left being decoded, for keepItems() to mark done.
    bool decodeWithHelpers(std::size_t base, std::size_t count, int itemDepth,
                           std::vector<Value>& items)
    {
        const std::size_t helpers = ParallelParts::countFor(count, kItemsPerHelper);
        if (m_helper || helpers < 2 || itemDepth > plist::kMaxNestingDepth ||
            count >= kPlaceMask - m_t->nextItemPlace())
            return false;
        const auto itemUid = [&](std::size_t i) { return sameObject(m_uidStack[base + i]); };
        // Items are marked as being decoded, which also finds one that comes twice.
        std::size_t marked = 0;
        for (; marked < count; ++marked) {
            const std::uint64_t uid = itemUid(marked);
            if (uid == 0)
                continue;
            if (stateIn(m_t->uidStates[uid]) != Unvisited)
                break;
            m_t->uidStates[uid] = stateWord(InProgress);
        }
        const auto unmark = [&] {
            for (std::size_t i = 0; i < marked; ++i)
                if (const std::uint64_t uid = itemUid(i))
                    m_t->uidStates[uid] = stateWord(Unvisited);
        };
        if (marked < count) {
            unmark();
            return false;
        }

        std::vector<std::unique_ptr<Unarchiver>> decoders;
        for (std::size_t h = 0; h < helpers; ++h) {
            decoders.push_back(std::unique_ptr<Unarchiver>(new Unarchiver(*this, itemDepth)));
            // Each has its share of what is left of the budget, so that together they spend
            // no more than decoding in turn may.
            if (m_reader.budget() != 0)
                decoders.back()->m_reader.setBudget(
                    m_reader.spent() + (m_reader.budget() - m_reader.spent()) / helpers);
        }
        std::vector<char> succeeded(helpers, 0);
        std::vector<std::uint64_t> spentBy(helpers, 0);
        // Each thread decodes its own part in short runs, then helps with the parts left: the
        // threads of one machine do not all go at one speed (another process, a virtual
        // processor kept waiting). Mostly each part is still decoded by one thread, in that
        // thread's memory, which its release in parts later finds together.
        const std::unique_ptr<std::atomic<std::size_t>[]> cursors(new std::atomic<std::size_t>[helpers]);
        for (std::size_t h = 0; h < helpers; ++h)
            cursors[h].store(ParallelParts::begin(count, helpers, h), std::memory_order_relaxed);
        std::atomic<bool> failed{false};
        const MemoryTuning::RoomToGrow roomToGrow;
        ParallelParts::run(helpers, [&](std::size_t h) {
            bool ok = true;
            try {
                for (std::size_t k = 0; ok && k < helpers; ++k) {
                    const std::size_t part = (h + k) % helpers;
                    const std::size_t end = ParallelParts::begin(count, helpers, part + 1);
                    while (ok && !failed.load(std::memory_order_relaxed)) {
                        const std::size_t first =
                            cursors[part].fetch_add(kItemsPerRun, std::memory_order_relaxed);
                        if (first >= end)
                            break;
                        for (std::size_t i = first; ok && i < std::min(end, first + kItemsPerRun); ++i) {
                            if (const std::uint64_t uid = itemUid(i))
                                ok = decoders[h]->decodeFresh(uid, itemDepth, &items[i]);
                        }
                    }
                }
            } catch (...) { // out of memory: decoding in turn meets it again
                ok = false;
            }
            if (!ok)
                failed.store(true, std::memory_order_relaxed);
            succeeded[h] = ok;
            spentBy[h] = decoders[h]->m_reader.spent() - m_reader.spent();
            // Let go of here, in parallel and in this thread's own memory: it wipes what it
            // kept that the items do not hold.
            decoders[h].reset();
        });

        const std::uint64_t spent = std::accumulate(spentBy.begin(), spentBy.end(), std::uint64_t(0));
        if (std::count(succeeded.begin(), succeeded.end(), 0) != 0) {
            for (Value& item : items)
                crypto::secureWipe(item);
            unmark();
            return false;
        }
        m_reader.charge(spent);
        return true;
    }

    bool decodeOpaque(const Reader::Object& obj, const QString& name, const QStringList& chain,
                      int depth, Value* out)
    {
        auto object = OpaqueObject::create();
        object->className = name;
        object->classes = chain;
        for (std::size_t i = 0; i < obj.count; ++i) {
            QString key;
            if (!sharedString(obj.refs[i], &key))
                return false;
            if (key == kClass)
                continue;
            OpaqueObject::Node node;
            if (!decodeNode(obj.refs[obj.count + i], depth + 1, &node))
                return false;
            object->fields.push_back({std::move(key), std::move(node)});
        }
        *out = Value(object);
        return true;
    }

    // Inline containers are decoded at each use: they are trees in our own files, and a graph
    // that shares them to amplify itself runs into the reader's budget.
    bool decodeNode(plist::Ref ref, int depth, OpaqueObject::Node* node)
    {
        if (depth > plist::kMaxNestingDepth)
            return fail(QStringLiteral("the archive nests too deeply"));
        Kind kind = Kind::Null;
        QString err;
        if (!m_reader.kind(ref, &kind, &err))
            return fail(err);
        switch (kind) {
        case Kind::Uid: case Kind::Array: case Kind::Set: case Kind::Dictionary: case Kind::Null: break;
        default:
            node->kind = OpaqueObject::Node::Kind::Inline;
            return sharedScalar(ref, &node->value, &kind);
        }
        Scratch objScratch(m_pool);
        Reader::Object& obj = *objScratch;
        if (!readObject(ref, obj))
            return false;
        switch (obj.kind) {
        case Kind::Uid: {
            if (obj.uid >= m_t->objectRefs.size())
                return fail(QStringLiteral("UID %1 is out of range").arg(obj.uid));
            node->kind = OpaqueObject::Node::Kind::Reference;
            return decode(obj.uid, depth + 1, &node->value);
        }
        case Kind::Array:
        case Kind::Set:
            node->kind = OpaqueObject::Node::Kind::Array;
            node->items.resize(obj.refs.size());
            for (std::size_t i = 0; i < obj.refs.size(); ++i)
                if (!decodeNode(obj.refs[i], depth + 1, &node->items[i]))
                    return false;
            return true;
        case Kind::Dictionary:
            node->kind = OpaqueObject::Node::Kind::Dictionary;
            for (std::size_t i = 0; i < obj.count; ++i) {
                QString key;
                if (!sharedString(obj.refs[i], &key))
                    return false;
                OpaqueObject::Node child;
                if (!decodeNode(obj.refs[obj.count + i], depth + 1, &child))
                    return false;
                node->entries.push_back({std::move(key), std::move(child)});
            }
            return true;
        case Kind::Null: return fail(QStringLiteral("an archived field is a bare null"));
        default:
            node->kind = OpaqueObject::Node::Kind::Inline;
            return scalar(obj, &node->value);
        }
    }
};

} // namespace

QByteArray KeyedArchiver::archivedData(const Value& root, QString* error)
{
    Archiver archiver;
    if (!archiver.archive(root, error))
        return {};
    const plist::Ref top = archiver.top();
    return archiver.writer().finish(top, error);
}

QByteArray KeyedArchiver::archivedData(const std::vector<const Dictionary*>& elements,
                                       const DictionaryForm& form, QString* error)
{
    Archiver archiver;
    if (!archiver.archiveArray(elements, form, error))
        return {};
    const plist::Ref top = archiver.top();
    return archiver.writer().finish(top, error);
}

bool KeyedArchiver::archiveTo(const Value& root, ByteSink& sink, const LateData& late, QString* error)
{
    Archiver archiver;
    archiver.setLateData(&late);
    if (!archiver.archive(root, error))
        return false;
    const plist::Ref top = archiver.top();
    plist::BinaryPlistWriter& writer = archiver.writer();
    return writer.layOut(top, error) && writer.writeTo(sink, error);
}

std::unique_ptr<KeyedArchiver::Prepared> KeyedArchiver::prepare(const std::vector<const Dictionary*>& elements,
                                                                const DictionaryForm& form, QString* error)
{
    std::unique_ptr<plist::BinaryPlistWriter> writer;
    plist::Ref top = 0;
    {
        Archiver archiver;
        if (!archiver.archiveArray(elements, form, error))
            return nullptr;
        top = archiver.top();
        writer = std::make_unique<plist::BinaryPlistWriter>(std::move(archiver.writer()));
    }
    if (!writer->layOut(top, error))
        return nullptr;
    return std::unique_ptr<Prepared>(new Prepared(std::move(writer)));
}

KeyedArchiver::Prepared::Prepared(std::unique_ptr<plist::BinaryPlistWriter> writer)
    : m_writer(std::move(writer))
{
}

KeyedArchiver::Prepared::~Prepared() = default;

std::uint64_t KeyedArchiver::Prepared::size() const
{
    return m_writer->fileSize();
}

bool KeyedArchiver::Prepared::writeTo(ByteSink& sink, QString* error)
{
    return m_writer->writeTo(sink, error);
}

std::optional<Value> KeyedUnarchiver::unarchive(const QByteArray& data, QString* error)
{
    return unarchive(data, QStringLiteral("root"), error);
}

std::optional<Value> KeyedUnarchiver::unarchive(const QByteArray& data, const QString& topKey,
                                                QString* error)
{
    return unarchive(data, topKey, error, nullptr);
}

std::optional<Value> KeyedUnarchiver::unarchive(const QByteArray& data, std::size_t spareEntries,
                                                QString* error)
{
    Unarchiver unarchiver;
    unarchiver.setSpareEntries(spareEntries);
    Value out;
    if (!unarchiver.unarchive(data, QStringLiteral("root"), &out, error))
        return std::nullopt;
    return out;
}

std::optional<Value> KeyedUnarchiver::unarchive(const QByteArray& data, const QString& topKey,
                                                QString* error, plist::ReadCost* cost)
{
    Unarchiver unarchiver;
    Value out;
    const bool ok = unarchiver.unarchive(data, topKey, &out, error);
    if (cost)
        *cost = unarchiver.cost();
    if (!ok)
        return std::nullopt;
    return out;
}

QString rectToString(const Rect& r)
{
    return QStringLiteral("{{%1, %2}, {%3, %4}}")
        .arg(numberText(r.x), numberText(r.y), numberText(r.width), numberText(r.height));
}

std::optional<Rect> rectFromString(const QString& s)
{
    // Exactly "{{x, y}, {w, h}}" with optional spaces; four finite numbers.
    double n[4];
    int count = 0;
    const QString compact = QString(s).remove(u' ');
    if (!compact.startsWith(QLatin1String("{{")) || !compact.endsWith(QLatin1String("}}")))
        return std::nullopt;
    const QStringView inner = QStringView(compact).mid(2, compact.size() - 4);
    const qsizetype mid = inner.indexOf(QLatin1String("},{"));
    if (mid < 0)
        return std::nullopt;
    for (const QStringView half : {inner.left(mid), inner.mid(mid + 3)}) {
        const auto parts = half.split(u',');
        if (parts.size() != 2)
            return std::nullopt;
        for (const QStringView p : parts) {
            bool ok = false;
            const double d = p.toDouble(&ok);
            if (!ok || !std::isfinite(d) || count >= 4)
                return std::nullopt;
            n[count++] = d;
        }
    }
    if (count != 4)
        return std::nullopt;
    return Rect{n[0], n[1], n[2], n[3]};
}
