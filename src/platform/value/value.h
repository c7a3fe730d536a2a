#pragma once

// A dynamically typed value: what a property list or a keyed archive holds, and what
// the model objects (records, categories, e-mail entries) are made of.
//
// Scalars are held by value. Arrays, dictionaries and opaque objects are held by shared
// pointer: two Values may name the same container, and the archive keeps that sharing.
//
// A value takes three words (24 bytes): a large document holds millions of them.

#include <QByteArray>
#include <QHash>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

class Value;
class Array;
class Dictionary;
class OpaqueObject;

using ArrayPtr = std::shared_ptr<Array>;
using DictionaryPtr = std::shared_ptr<Dictionary>;
using OpaquePtr = std::shared_ptr<OpaqueObject>;

// A point in time as seconds since 2001-01-01 00:00:00 UTC. Kept as the double read
// from a file so that writing it back gives the same bits.
struct Date {
    double secondsSince2001 = 0.0;

    static constexpr qint64 kReferenceUnixSeconds = 978307200; // 2001-01-01 UTC

    static Date now();
    static Date fromDateTime(const QDateTime& dateTime);
    QDateTime toDateTime() const; // UTC; invalid for a non-finite value

    friend bool operator==(const Date& a, const Date& b)
    {
        return a.secondsSince2001 == b.secondsSince2001 ||
               (a.secondsSince2001 != a.secondsSince2001 && b.secondsSince2001 != b.secondsSince2001);
    }
};

struct Rect {
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;

    friend bool operator==(const Rect& a, const Rect& b)
    {
        return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
    }
};

// A link to a dictionary that is not owned (a record's category). It never goes into a file.
struct Link {
    std::weak_ptr<Dictionary> target;
    friend bool operator==(const Link& a, const Link& b)
    {
        return !a.target.owner_before(b.target) && !b.target.owner_before(a.target);
    }
};

class Value {
public:
    enum class Type {
        Null,
        Bool,
        Int,
        UInt,
        Real,
        String,
        Data,
        Date,
        Array,
        Dictionary,
        Rect,
        Object,
        Link,
    };

    Value() noexcept { setTag(Type::Null); }
    Value(std::nullptr_t) noexcept : Value() {}
    Value(bool b) { hold<bool>(Type::Bool, b); }
    template <typename T,
              std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
    Value(T n)
    {
        if constexpr (std::is_signed_v<T>)
            hold<std::int64_t>(Type::Int, static_cast<std::int64_t>(n));
        else
            hold<std::uint64_t>(Type::UInt, static_cast<std::uint64_t>(n));
    }
    Value(double d) { hold<double>(Type::Real, d); }
    Value(float f) : Value(static_cast<double>(f)) {}
    Value(const QString& s) { new (m_raw) QString(s); }
    Value(QString&& s) noexcept { new (m_raw) QString(std::move(s)); }
    Value(const char* s) : Value(QString::fromUtf8(s)) {}
    Value(const QByteArray& d) { hold<DataBox>(Type::Data, std::make_shared<QByteArray>(d)); }
    Value(QByteArray&& d) { hold<DataBox>(Type::Data, std::make_shared<QByteArray>(std::move(d))); }
    Value(const Date& d) { hold<Date>(Type::Date, d); }
    Value(const Rect& r) { hold<RectBox>(Type::Rect, std::make_shared<const Rect>(r)); }
    Value(ArrayPtr a);
    Value(DictionaryPtr d);
    Value(OpaquePtr o);
    Value(const Link& l) { hold<Link>(Type::Link, l); }

    Value(const Value& other) { copyFrom(other); }
    Value(Value&& other) noexcept { moveFrom(other); }
    Value& operator=(const Value& other)
    {
        if (this != &other) {
            Value copy(other);
            release();
            moveFrom(copy);
        }
        return *this;
    }
    Value& operator=(Value&& other) noexcept
    {
        if (this != &other) {
            // Taken first: `other` may be held inside what this value lets go of.
            Value taken(std::move(other));
            release();
            moveFrom(taken);
        }
        return *this;
    }
    ~Value() { release(); }

    static Value linkTo(const DictionaryPtr& target) { return Value(Link{target}); }

    Type type() const
    {
        const std::int64_t word = tagWord();
        return word >= 0 ? Type::String : static_cast<Type>(word & 0xff);
    }
    static const char* typeName(Type t);

    bool isNull() const { return type() == Type::Null; }
    bool isBool() const { return type() == Type::Bool; }
    bool isInteger() const { return type() == Type::Int || type() == Type::UInt; }
    bool isReal() const { return type() == Type::Real; }
    bool isNumber() const { return isInteger() || isReal() || isBool(); }
    bool isString() const { return type() == Type::String; }
    bool isData() const { return type() == Type::Data; }
    bool isDate() const { return type() == Type::Date; }
    bool isArray() const { return type() == Type::Array; }
    bool isDictionary() const { return type() == Type::Dictionary; }
    bool isRect() const { return type() == Type::Rect; }
    bool isObject() const { return type() == Type::Object; }
    bool isLink() const { return type() == Type::Link; }

    // Typed reads. A value of another type reads as 0, NO, empty or null.
    bool toBool() const;              // numbers: non-zero
    std::int64_t toInt64() const;     // numbers only; reals truncate, saturating; NaN reads 0
    std::uint64_t toUInt64() const;   // numbers only; negatives read 0
    double toDouble() const;          // numbers only
    QString toString() const;         // strings only
    QByteArray toData() const;        // data only
    Date toDate() const;              // dates only (else the reference date)
    Rect toRect() const;              // rectangles only
    ArrayPtr toArray() const;         // arrays only, else null
    DictionaryPtr toDictionary() const; // dictionaries only, else null; a link gives its target
    OpaquePtr toObject() const;

    // Pointers to the held scalar, or null when the type differs.
    const QString* stringPtr() const { return isString() ? heldAs<QString>() : nullptr; }
    const QByteArray* dataPtr() const { return isData() ? heldAs<DataBox>()->get() : nullptr; }
    // The same for changing the buffer in place (wiping a secret before it is released).
    // The container held, without taking a share of it (for walks over a large graph); null
    // when the value holds none of that type (a link holds no dictionary).
    const ArrayPtr* arrayPtr() const { return isArray() ? heldAs<ArrayPtr>() : nullptr; }
    const DictionaryPtr* dictionaryPtr() const { return isDictionary() ? heldAs<DictionaryPtr>() : nullptr; }
    QString* mutableStringPtr() { return isString() ? heldAs<QString>() : nullptr; }
    // A data buffer that other values hold too is first made this value's own holder, so that
    // a change reaches no other value (the bytes stay shared until they are written).
    QByteArray* mutableDataPtr();

    // Deep structural equality. Containers compare by content; numbers compare by value
    // across Int / UInt (not across integer and real).
    friend bool operator==(const Value& a, const Value& b);
    friend bool operator!=(const Value& a, const Value& b) { return !(a == b); }

    // True when both name the same container (or are equal scalars).
    bool isSameObject(const Value& other) const;

    // A copy whose arrays and dictionaries are new containers all the way down; shared
    // containers stay shared within the copy. Opaque objects and links are kept as they are.
    Value deepCopy() const;

private:
    // The three words hold either a QString in place, whose third word (its length) is never
    // negative, or anything else in the first two words with its type, the top bit set, in the
    // third. A value is thus no larger than a string: a large document holds millions of
    // values, most of them strings. Data (rare: colours, layouts) and rectangles (window
    // frames) are held boxed; a rectangle is never changed in place.
    using DataBox = std::shared_ptr<QByteArray>;
    using RectBox = std::shared_ptr<const Rect>;
    static constexpr std::uint64_t kTagBit = std::uint64_t(1) << 63;
    static_assert(sizeof(QString) == 24 && alignof(QString) <= 8,
                  "a value holds a QString in its three words");

    std::int64_t tagWord() const
    {
        std::int64_t word;
        std::memcpy(&word, m_raw + 16, sizeof word);
        return word;
    }
    void setTag(Type t) noexcept
    {
        const std::uint64_t word = kTagBit | static_cast<std::uint64_t>(t);
        std::memcpy(m_raw + 16, &word, sizeof word);
    }
    template <typename T, typename... Args>
    void hold(Type t, Args&&... args)
    {
        static_assert(sizeof(T) <= 16 && alignof(T) <= 8);
        new (m_raw) T(std::forward<Args>(args)...);
        setTag(t);
    }
    template <typename T>
    T* heldAs() { return std::launder(reinterpret_cast<T*>(m_raw)); }
    template <typename T>
    const T* heldAs() const { return std::launder(reinterpret_cast<const T*>(m_raw)); }

    // Strings and plain scalars are copied, moved and let go of here, inline: they are most
    // of the values of a document; the kinds held by pointer go through the *Held functions.
    static constexpr std::uint32_t kHeldByPointer =
        (1u << int(Type::Data)) | (1u << int(Type::Array)) | (1u << int(Type::Dictionary)) |
        (1u << int(Type::Rect)) | (1u << int(Type::Object)) | (1u << int(Type::Link));
    static bool heldByPointer(std::int64_t tag) { return (kHeldByPointer >> (tag & 0xff)) & 1; }

    void copyFrom(const Value& other)
    {
        const std::int64_t tag = other.tagWord();
        if (tag >= 0)
            new (m_raw) QString(*other.heldAs<QString>());
        else if (heldByPointer(tag))
            copyHeld(other);
        else
            std::memcpy(m_raw, other.m_raw, sizeof m_raw);
    }
    void moveFrom(Value& other) noexcept // leaves other null
    {
        const std::int64_t tag = other.tagWord();
        if (tag >= 0) {
            QString* s = other.heldAs<QString>();
            new (m_raw) QString(std::move(*s));
            s->~QString();
        } else if (heldByPointer(tag)) {
            moveHeld(other);
        } else {
            std::memcpy(m_raw, other.m_raw, sizeof m_raw);
        }
        other.setTag(Type::Null);
    }
    void release() noexcept // leaves the words to be filled again
    {
        const std::int64_t tag = tagWord();
        if (tag >= 0)
            heldAs<QString>()->~QString();
        else if (heldByPointer(tag))
            releaseHeld();
    }
    void copyHeld(const Value& other);
    void moveHeld(Value& other) noexcept;
    void releaseHeld() noexcept;

    alignas(8) unsigned char m_raw[24];
};
static_assert(sizeof(Value) == 24);

class Array {
public:
    Array() = default;
    explicit Array(std::vector<Value> items) : m_items(std::move(items)) {}
    static ArrayPtr create(std::vector<Value> items = {})
    {
        return std::make_shared<Array>(std::move(items));
    }

    std::size_t size() const { return m_items.size(); }
    bool isEmpty() const { return m_items.empty(); }
    const Value& at(std::size_t i) const { return m_items.at(i); }
    Value value(std::size_t i) const { return i < m_items.size() ? m_items[i] : Value(); }
    void append(Value v) { m_items.push_back(std::move(v)); }
    void insert(std::size_t i, Value v);
    void set(std::size_t i, Value v) { m_items.at(i) = std::move(v); }
    void removeAt(std::size_t i);
    void clear() { m_items.clear(); }
    void reserve(std::size_t n) { m_items.reserve(n); }

    std::vector<Value>& items() { return m_items; }
    const std::vector<Value>& items() const { return m_items; }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

    ArrayPtr shallowCopy() const { return create(m_items); }

private:
    std::vector<Value> m_items;
};

// A string-keyed dictionary that keeps insertion order and every key.
//
// The keys are held apart from the values, in a key list that dictionaries with the same keys
// in the same order share (copy on write): a document's records are a hundred thousand
// dictionaries of the same dozen keys. Dictionaries read from one archive share their list,
// and a shared list remembers the list one key longer that its dictionaries last moved to, so
// that dictionaries changed alike (a record gaining its category link) go on sharing.
class Dictionary {
public:
    using Entry = std::pair<QString, Value>;
    // What iterating gives: the key and the value of one entry.
    using EntryRef = std::pair<const QString&, const Value&>;

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = EntryRef;
        using difference_type = std::ptrdiff_t;
        using reference = EntryRef;
        struct pointer {
            EntryRef entry;
            const EntryRef* operator->() const { return &entry; }
        };

        const_iterator(const Dictionary* d, std::size_t i) : m_d(d), m_i(i) {}
        EntryRef operator*() const { return {m_d->keyAt(m_i), m_d->m_values[m_i]}; }
        pointer operator->() const { return pointer{**this}; }
        const_iterator& operator++()
        {
            ++m_i;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator old = *this;
            ++m_i;
            return old;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.m_i == b.m_i; }
        friend bool operator!=(const const_iterator& a, const const_iterator& b) { return a.m_i != b.m_i; }

    private:
        const Dictionary* m_d;
        std::size_t m_i;
    };

    Dictionary() = default;
    static DictionaryPtr create() { return std::make_shared<Dictionary>(); }
    static DictionaryPtr create(std::initializer_list<Entry> entries);
    // A dictionary with the keys of `keysOf`, in order (their list shared, not copied), and
    // `values`, one for each key in that order; null when the counts differ.
    static DictionaryPtr createWithKeysOf(const Dictionary& keysOf, std::vector<Value> values);

    std::size_t size() const { return m_values.size(); }
    bool isEmpty() const { return m_values.empty(); }
    bool contains(const QString& key) const { return indexOf(key) >= 0; }
    // The value under key, or null when absent.
    Value value(const QString& key) const;
    const Value* find(const QString& key) const;
    Value* find(const QString& key);
    // Replaces the value in place (keeping its position) or appends a new key.
    void insert(const QString& key, Value v);
    bool remove(const QString& key);
    void clear();
    void reserve(std::size_t n);

    QStringList keys() const;
    const QString& keyAt(std::size_t i) const { return m_keys->keys[i]; }
    // The value of the i-th entry, to change in place (its key stays).
    Value& valueAt(std::size_t i) { return m_values.at(i); }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, m_values.size()); }

    // Whether the two hold one key list (the same keys in the same order).
    bool sharesKeysWith(const Dictionary& other) const { return m_keys && m_keys == other.m_keys; }

    // A new dictionary with the same keys and the same (shared) values.
    DictionaryPtr shallowCopy() const;

private:
    struct KeyList {
        std::vector<QString> keys;
        // Built once a list is long enough for a linear search to cost more than hashing.
        QHash<QString, std::size_t> index;
        // The list with one more key that a dictionary of this list moved to last.
        QString nextKey;
        std::shared_ptr<KeyList> next;

        void append(const QString& key);
        void rebuildIndex();
    };
    static constexpr std::size_t kIndexThreshold = 16;

    std::ptrdiff_t indexOf(const QString& key) const;
    // The key list, made this dictionary's own when it is shared (or absent).
    KeyList& ownKeys();

    std::shared_ptr<KeyList> m_keys; // null while there is no key
    std::vector<Value> m_values;
};

// An archived object of a class this program does not know. It is kept as it was read so
// that writing it back gives the same object graph.
class OpaqueObject {
public:
    // One archived field: an inline property-list value, a reference to another archived
    // object, or an inline array / dictionary of such nodes.
    struct Node {
        enum class Kind { Inline, Reference, Array, Dictionary };
        struct Entry;
        Kind kind = Kind::Inline;
        Value value;                 // Inline: scalar; Reference: the object
        std::vector<Node> items;     // Array
        std::vector<Entry> entries;  // Dictionary, in order

        friend bool operator==(const Node& a, const Node& b);
    };

    QString className;
    QStringList classes;   // the class chain, most derived first
    std::vector<Node::Entry> fields;

    static OpaquePtr create() { return std::make_shared<OpaqueObject>(); }
    const Node* field(const QString& key) const;

    friend bool operator==(const OpaqueObject& a, const OpaqueObject& b);
};

struct OpaqueObject::Node::Entry {
    QString key;
    Node node;
    friend bool operator==(const Entry& a, const Entry& b) { return a.key == b.key && a.node == b.node; }
};

// Key paths ("categoryPtr.cat_category"): each step reads a dictionary key, following links.
Value valueForKeyPath(const DictionaryPtr& root, const QString& keyPath);
Value valueForKeyPath(const Value& root, const QString& keyPath);
// Sets the last step's key in the dictionary the earlier steps lead to; false when a step
// does not lead to a dictionary.
bool setValueForKeyPath(const DictionaryPtr& root, const QString& keyPath, Value v);

QDebug operator<<(QDebug debug, const Value& v);
