/*
 * Implements the model's dynamic Value: conversions between its kinds with clamping, structural
 * equality, deep copy, and the Array and Dictionary containers. Heap kinds are held through shared
 * pointers, so copying a Value shares the container, while Data bytes are copied on write through
 * mutableDataPtr. Dictionaries keep their values in their own vector but share an ordered key list
 * with dictionaries of the same shape, copying the list only when one of them changes it. Key
 * paths walk nested dictionaries by dot-separated keys.
 */
#include "platform/value/value.h"

#include <QDebug>
#include <QTimeZone>

#include <cmath>
#include <limits>
#include <unordered_map>

// ---------------------------------------------------------------- Date

Date Date::now()
{
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    // The subtraction happens in integer milliseconds, before the division turns the result into
    // seconds.
    return Date{static_cast<double>(ms - kReferenceUnixSeconds * 1000) / 1000.0};
}

Date Date::fromDateTime(const QDateTime& dateTime)
{
    const qint64 ms = dateTime.toMSecsSinceEpoch();
    return Date{static_cast<double>(ms - kReferenceUnixSeconds * 1000) / 1000.0};
}

QDateTime Date::toDateTime() const
{
    // QDateTime covers about +-292 million years in milliseconds; beyond that give invalid.
    constexpr double kLimit = 9.0e15;
    if (!std::isfinite(secondsSince2001) || std::fabs(secondsSince2001) > kLimit)
        return {};
    // Rounded to the nearest millisecond: 1.0004 s becomes 1000 ms and 1.0006 s becomes 1001 ms
    // before the reference offset is added.
    const double ms = std::round(secondsSince2001 * 1000.0);
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(ms) + kReferenceUnixSeconds * 1000,
                                          Qt::UTC);
}

// ---------------------------------------------------------------- Value

Value::Value(ArrayPtr a)
{
    // A null container becomes Null, so an Array, Dictionary or Object Value holds a non-null
    // pointer, which equalValues and the debug printer dereference without checks.
    if (a)
        hold<ArrayPtr>(Type::Array, std::move(a));
    else
        setTag(Type::Null);
}

Value::Value(DictionaryPtr d)
{
    if (d)
        hold<DictionaryPtr>(Type::Dictionary, std::move(d));
    else
        setTag(Type::Null);
}

Value::Value(OpaquePtr o)
{
    if (o)
        hold<OpaquePtr>(Type::Object, std::move(o));
    else
        setTag(Type::Null);
}

namespace {

// Calls f with a null pointer of the type that a value of type t holds by pointer.
template <typename F>
void withHeldType(Value::Type t, F&& f)
{
    // Only these six kinds reach f; for any other kind copyHeld, moveHeld and releaseHeld leave
    // the storage alone.
    switch (t) {
    case Value::Type::Data: f(static_cast<std::shared_ptr<QByteArray>*>(nullptr)); break;
    case Value::Type::Rect: f(static_cast<std::shared_ptr<const Rect>*>(nullptr)); break;
    case Value::Type::Array: f(static_cast<ArrayPtr*>(nullptr)); break;
    case Value::Type::Dictionary: f(static_cast<DictionaryPtr*>(nullptr)); break;
    case Value::Type::Object: f(static_cast<OpaquePtr*>(nullptr)); break;
    case Value::Type::Link: f(static_cast<Link*>(nullptr)); break;
    default: break;
    }
}

} // namespace

void Value::copyHeld(const Value& other)
{
    const Type t = other.type();
    withHeldType(t, [&](auto* typed) {
        using T = std::remove_pointer_t<decltype(typed)>;
        // Copies the held shared pointer (or Link), so both Values then share the same container,
        // rect or bytes.
        hold<T>(t, *other.heldAs<T>());
    });
}

void Value::moveHeld(Value& other) noexcept
{
    const Type t = other.type();
    withHeldType(t, [&](auto* typed) {
        using T = std::remove_pointer_t<decltype(typed)>;
        T* held = other.heldAs<T>();
        hold<T>(t, std::move(*held));
        // Moving left the source's object constructed, so it is destroyed in place here.
        held->~T();
    });
}

void Value::releaseHeld() noexcept
{
    withHeldType(type(), [&](auto* typed) {
        using T = std::remove_pointer_t<decltype(typed)>;
        heldAs<T>()->~T();
    });
}

QByteArray* Value::mutableDataPtr()
{
    if (!isData())
        return nullptr;
    DataBox& box = *heldAs<DataBox>();
    // Another Value shares these bytes, so they are copied before the caller writes; the other
    // Value keeps the old bytes.
    if (box.use_count() > 1)
        box = std::make_shared<QByteArray>(*box);
    return box.get();
}

const char* Value::typeName(Type t)
{
    switch (t) {
    case Type::Null: return "null";
    case Type::Bool: return "bool";
    case Type::Int: return "int";
    case Type::UInt: return "uint";
    case Type::Real: return "real";
    case Type::String: return "string";
    case Type::Data: return "data";
    case Type::Date: return "date";
    case Type::Array: return "array";
    case Type::Dictionary: return "dictionary";
    case Type::Rect: return "rect";
    case Type::Object: return "object";
    case Type::Link: return "link";
    }
    return "?";
}

bool Value::toBool() const
{
    switch (type()) {
    case Type::Bool: return *heldAs<bool>();
    case Type::Int: return *heldAs<std::int64_t>() != 0;
    case Type::UInt: return *heldAs<std::uint64_t>() != 0;
    case Type::Real: {
        const double d = *heldAs<double>();
        // NaN counts as false, like zero.
        return !std::isnan(d) && d != 0.0;
    }
    default: return false;
    }
}

std::int64_t Value::toInt64() const
{
    switch (type()) {
    case Type::Bool: return *heldAs<bool>() ? 1 : 0;
    case Type::Int: return *heldAs<std::int64_t>();
    case Type::UInt: {
        const std::uint64_t u = *heldAs<std::uint64_t>();
        // A UInt above INT64_MAX, e.g. 2^64-1, clamps to INT64_MAX rather than wrapping negative.
        return u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                   ? std::numeric_limits<std::int64_t>::max()
                   : static_cast<std::int64_t>(u);
    }
    case Type::Real: {
        const double d = *heldAs<double>();
        if (std::isnan(d))
            return 0;
        // Out-of-range reals saturate and the rest truncate toward zero: 3.9 gives 3, -3.9 gives
        // -3, 1e30 gives INT64_MAX.
        if (d >= 9223372036854775807.0)
            return std::numeric_limits<std::int64_t>::max();
        if (d <= -9223372036854775808.0)
            return std::numeric_limits<std::int64_t>::min();
        return static_cast<std::int64_t>(d);
    }
    default: return 0;
    }
}

std::uint64_t Value::toUInt64() const
{
    switch (type()) {
    case Type::UInt: return *heldAs<std::uint64_t>();
    case Type::Real: {
        const double d = *heldAs<double>();
        // NaN and every non-positive real give 0, e.g. -0.5 gives 0.
        if (std::isnan(d) || d <= 0.0)
            return 0;
        if (d >= 18446744073709551615.0)
            return std::numeric_limits<std::uint64_t>::max();
        return static_cast<std::uint64_t>(d);
    }
    default: {
        // Bool and Int go through toInt64 and negatives clamp, so Int -5 gives 0; non-numeric
        // kinds give 0 too.
        const std::int64_t i = toInt64();
        return i < 0 ? 0 : static_cast<std::uint64_t>(i);
    }
    }
}

double Value::toDouble() const
{
    switch (type()) {
    case Type::Bool: return *heldAs<bool>() ? 1.0 : 0.0;
    case Type::Int: return static_cast<double>(*heldAs<std::int64_t>());
    case Type::UInt: return static_cast<double>(*heldAs<std::uint64_t>());
    case Type::Real: return *heldAs<double>();
    default: return 0.0;
    }
}

QString Value::toString() const
{
    if (const QString* s = stringPtr())
        return *s;
    return {};
}

QByteArray Value::toData() const
{
    if (const QByteArray* d = dataPtr())
        return *d;
    return {};
}

Date Value::toDate() const
{
    if (isDate())
        return *heldAs<Date>();
    return {};
}

Rect Value::toRect() const
{
    if (isRect())
        return **heldAs<RectBox>();
    return {};
}

ArrayPtr Value::toArray() const
{
    if (const ArrayPtr* a = arrayPtr())
        return *a;
    return {};
}

DictionaryPtr Value::toDictionary() const
{
    if (const DictionaryPtr* d = dictionaryPtr())
        return *d;
    // A Link resolves to its target while that is alive and to null once it is gone.
    if (isLink())
        return heldAs<Link>()->target.lock();
    return {};
}

OpaquePtr Value::toObject() const
{
    if (isObject())
        return *heldAs<OpaquePtr>();
    return {};
}

namespace {

// Caps recursion in equality and deep copy; past it comparisons report unequal and copies give a
// null Value.
constexpr int kMaxCompareDepth = 512;

bool equalValues(const Value& a, const Value& b, int depth);

bool equalArrays(const Array& a, const Array& b, int depth)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!equalValues(a.at(i), b.at(i), depth + 1))
            return false;
    return true;
}

bool equalDictionaries(const Dictionary& a, const Dictionary& b, int depth)
{
    if (a.size() != b.size())
        return false;
    for (const auto& [key, value] : a) {
        const Value* other = b.find(key);
        if (!other || !equalValues(value, *other, depth + 1))
            return false;
    }
    return true;
}

bool equalValues(const Value& a, const Value& b, int depth)
{
    if (depth > kMaxCompareDepth)
        return false;
    // Int and UInt compare by numeric value: Int 5 equals UInt 5, while a negative Int equals no
    // UInt, not even 2^64-1.
    if (a.isInteger() && b.isInteger()) {
        if (a.type() == b.type())
            return a.type() == Value::Type::Int ? a.toInt64() == b.toInt64()
                                                : a.toUInt64() == b.toUInt64();
        const Value& s = a.type() == Value::Type::Int ? a : b;
        const Value& u = a.type() == Value::Type::Int ? b : a;
        return s.toInt64() >= 0 && static_cast<std::uint64_t>(s.toInt64()) == u.toUInt64();
    }
    if (a.type() != b.type())
        return false;
    switch (a.type()) {
    case Value::Type::Null: return true;
    case Value::Type::Bool: return a.toBool() == b.toBool();
    case Value::Type::Real: {
        const double x = a.toDouble(), y = b.toDouble();
        // Unlike plain double comparison, NaN equals NaN here, so a Value equals itself.
        return x == y || (std::isnan(x) && std::isnan(y));
    }
    case Value::Type::String: return *a.stringPtr() == *b.stringPtr();
    case Value::Type::Data: return *a.dataPtr() == *b.dataPtr();
    case Value::Type::Date: return a.toDate() == b.toDate();
    case Value::Type::Rect: return a.toRect() == b.toRect();
    case Value::Type::Array: {
        const auto x = a.toArray(), y = b.toArray();
        // One container is equal to itself without a walk, which also ends comparing a
        // self-containing container with itself.
        return x == y || equalArrays(*x, *y, depth);
    }
    case Value::Type::Dictionary: {
        const auto x = a.toDictionary(), y = b.toDictionary();
        return x == y || equalDictionaries(*x, *y, depth);
    }
    case Value::Type::Object: {
        const auto x = a.toObject(), y = b.toObject();
        return x == y || *x == *y;
    }
    // Links compare by their current targets, so two links whose targets are both gone are equal.
    case Value::Type::Link: return a.toDictionary() == b.toDictionary();
    default: return false;
    }
}

} // namespace

bool operator==(const Value& a, const Value& b)
{
    return equalValues(a, b, 0);
}

bool Value::isSameObject(const Value& other) const
{
    switch (type()) {
    // Containers and objects are the same only when they are one instance; other kinds fall back
    // to value equality.
    case Type::Array: return other.isArray() && toArray() == other.toArray();
    case Type::Dictionary: return other.isDictionary() && toDictionary() == other.toDictionary();
    case Type::Object: return other.isObject() && toObject() == other.toObject();
    default: return *this == other;
    }
}

namespace {

struct DeepCopier {
    // Maps each source container's address to its copy, stored before the children are copied: a
    // container reached twice yields one shared copy, and one that contains itself points to its
    // own copy instead of recursing.
    std::unordered_map<const void*, Value> done;

    Value copy(const Value& v, int depth)
    {
        if (depth > kMaxCompareDepth)
            return {};
        if (auto a = v.toArray()) {
            if (auto it = done.find(a.get()); it != done.end())
                return it->second;
            auto out = Array::create();
            done.emplace(a.get(), Value(out));
            out->reserve(a->size());
            for (const Value& item : *a)
                out->append(copy(item, depth + 1));
            return Value(out);
        }
        // isDictionary rather than toDictionary, which would also resolve Links; Links, Data and
        // Objects are returned as they are, sharing their targets.
        if (v.isDictionary()) {
            auto d = v.toDictionary();
            if (auto it = done.find(d.get()); it != done.end())
                return it->second;
            auto out = Dictionary::create();
            done.emplace(d.get(), Value(out));
            out->reserve(d->size());
            for (const auto& [key, item] : *d)
                out->insert(key, copy(item, depth + 1));
            return Value(out);
        }
        return v;
    }
};

} // namespace

Value Value::deepCopy() const
{
    DeepCopier copier;
    return copier.copy(*this, 0);
}

// ---------------------------------------------------------------- Array

void Array::insert(std::size_t i, Value v)
{
    // An index past the end appends; removeAt, by contrast, ignores one.
    if (i > m_items.size())
        i = m_items.size();
    m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(i), std::move(v));
}

void Array::removeAt(std::size_t i)
{
    if (i < m_items.size())
        m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(i));
}

// ---------------------------------------------------------------- Dictionary

DictionaryPtr Dictionary::create(std::initializer_list<Entry> entries)
{
    auto d = create();
    d->reserve(entries.size());
    for (const auto& [key, value] : entries)
        d->insert(key, value);
    return d;
}

DictionaryPtr Dictionary::createWithKeysOf(const Dictionary& keysOf, std::vector<Value> values)
{
    // Values must match the keys one to one; the result shares keysOf's key list until either side
    // changes it.
    if (values.size() != keysOf.size())
        return nullptr;
    auto d = create();
    d->m_keys = keysOf.m_keys;
    d->m_values = std::move(values);
    return d;
}

void Dictionary::KeyList::append(const QString& key)
{
    keys.push_back(key);
    // Once built, the index is kept in step with each append; before that it is built only when
    // the list reaches kIndexThreshold keys.
    if (!index.isEmpty())
        index.insert(key, keys.size() - 1);
    else if (keys.size() >= kIndexThreshold)
        rebuildIndex();
}

void Dictionary::KeyList::rebuildIndex()
{
    index.clear();
    // Below the threshold the index stays empty and indexOf scans the keys linearly.
    if (keys.size() < kIndexThreshold)
        return;
    index.reserve(static_cast<qsizetype>(keys.size()));
    for (std::size_t i = 0; i < keys.size(); ++i)
        index.insert(keys[i], i);
}

Dictionary::KeyList& Dictionary::ownKeys()
{
    // A list shared with other dictionaries is copied before this one changes it.
    if (!m_keys)
        m_keys = std::make_shared<KeyList>();
    else if (m_keys.use_count() > 1) {
        auto own = std::make_shared<KeyList>();
        own->keys = m_keys->keys;
        own->index = m_keys->index;
        m_keys = std::move(own);
    }
    return *m_keys;
}

std::ptrdiff_t Dictionary::indexOf(const QString& key) const
{
    if (!m_keys)
        return -1;
    if (!m_keys->index.isEmpty()) {
        auto it = m_keys->index.constFind(key);
        return it == m_keys->index.constEnd() ? -1 : static_cast<std::ptrdiff_t>(*it);
    }
    // Keys are mostly shared strings (a file's key read once, the model's key names), so the
    // same buffer is tried first.
    const QChar* const data = key.constData();
    const qsizetype size = key.size();
    const std::vector<QString>& keys = m_keys->keys;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const QString& k = keys[i];
        // Sizes are compared first; when both strings use one buffer the character comparison is
        // skipped.
        if (k.size() == size && (k.constData() == data || k == key))
            return static_cast<std::ptrdiff_t>(i);
    }
    return -1;
}

Value Dictionary::value(const QString& key) const
{
    const Value* v = find(key);
    return v ? *v : Value();
}

const Value* Dictionary::find(const QString& key) const
{
    const auto i = indexOf(key);
    return i < 0 ? nullptr : &m_values[static_cast<std::size_t>(i)];
}

Value* Dictionary::find(const QString& key)
{
    const auto i = indexOf(key);
    return i < 0 ? nullptr : &m_values[static_cast<std::size_t>(i)];
}

void Dictionary::insert(const QString& key, Value v)
{
    if (Value* existing = find(key)) {
        *existing = std::move(v);
        return;
    }
    if (m_keys && m_keys.use_count() > 1) {
        // Shared: take the step the list's other dictionaries took, or make it for them.
        KeyList& shared = *m_keys;
        // Dictionaries sharing a list that add the same next key end up on one successor list:
        // records filled with keys a, b, c each step through the same lists. Only one successor is
        // remembered, so a different key replaces it for later dictionaries.
        if (!shared.next || shared.nextKey != key) {
            auto next = std::make_shared<KeyList>();
            next->keys.reserve(shared.keys.size() + 1);
            next->keys = shared.keys;
            next->index = shared.index;
            next->append(key);
            shared.nextKey = key;
            shared.next = std::move(next);
        }
        m_keys = shared.next;
    } else {
        ownKeys().append(key);
    }
    m_values.push_back(std::move(v));
}

bool Dictionary::remove(const QString& key)
{
    const auto i = indexOf(key);
    if (i < 0)
        return false;
    // ownKeys copies a shared list first, so the other dictionaries keep their keys.
    KeyList& keys = ownKeys();
    keys.keys.erase(keys.keys.begin() + i);
    // Removal shifts every later position, so the index is rebuilt rather than patched.
    keys.rebuildIndex();
    m_values.erase(m_values.begin() + i);
    return true;
}

void Dictionary::clear()
{
    m_keys.reset();
    m_values.clear();
}

void Dictionary::reserve(std::size_t n)
{
    m_values.reserve(n);
    // On a shared list, ownKeys would copy it now just to reserve, so only the values are
    // reserved.
    if (!m_keys || m_keys.use_count() == 1)
        ownKeys().keys.reserve(n);
}

QStringList Dictionary::keys() const
{
    QStringList out;
    if (!m_keys)
        return out;
    out.reserve(static_cast<qsizetype>(m_keys->keys.size()));
    for (const QString& key : m_keys->keys)
        out.append(key);
    return out;
}

DictionaryPtr Dictionary::shallowCopy() const
{
    return std::make_shared<Dictionary>(*this);
}

// ---------------------------------------------------------------- OpaqueObject

bool operator==(const OpaqueObject::Node& a, const OpaqueObject::Node& b)
{
    return a.kind == b.kind && a.value == b.value && a.items == b.items && a.entries == b.entries;
}

bool operator==(const OpaqueObject& a, const OpaqueObject& b)
{
    return a.className == b.className && a.classes == b.classes && a.fields == b.fields;
}

const OpaqueObject::Node* OpaqueObject::field(const QString& key) const
{
    // Linear scan; the first field with the key wins.
    for (const auto& entry : fields)
        if (entry.key == key)
            return &entry.node;
    return nullptr;
}

// ---------------------------------------------------------------- key paths

Value valueForKeyPath(const Value& root, const QString& keyPath)
{
    Value current = root;
    // Each step must land on a dictionary or a live Link to one: with root {a: {b: 1}}, "a.b"
    // gives 1, while "a.b.c" and "x.b" give null.
    for (const QStringView step : QStringView(keyPath).split(u'.')) {
        const DictionaryPtr d = current.toDictionary();
        if (!d)
            return {};
        current = d->value(step.toString());
    }
    return current;
}

Value valueForKeyPath(const DictionaryPtr& root, const QString& keyPath)
{
    return valueForKeyPath(Value(root), keyPath);
}

bool setValueForKeyPath(const DictionaryPtr& root, const QString& keyPath, Value v)
{
    // Without a dot, lastIndexOf gives -1, so root is the target and mid(0) the whole path; for
    // "a.b.c" the dictionary at "a.b" gets key c. The target changes in place, so every holder of
    // it sees the new entry.
    const qsizetype dot = keyPath.lastIndexOf(u'.');
    DictionaryPtr target = root;
    if (dot >= 0)
        target = valueForKeyPath(root, keyPath.left(dot)).toDictionary();
    if (!target)
        return false;
    target->insert(keyPath.mid(dot + 1), std::move(v));
    return true;
}

// ---------------------------------------------------------------- debug

QDebug operator<<(QDebug debug, const Value& v)
{
    // Restores the stream's spacing and quoting state when the operator returns.
    QDebugStateSaver saver(debug);
    debug.nospace();
    switch (v.type()) {
    case Value::Type::Null: debug << "null"; break;
    case Value::Type::Bool: debug << (v.toBool() ? "true" : "false"); break;
    case Value::Type::Int: debug << v.toInt64(); break;
    case Value::Type::UInt: debug << v.toUInt64() << "u"; break;
    case Value::Type::Real: debug << v.toDouble(); break;
    case Value::Type::String: debug << v.toString(); break;
    case Value::Type::Data: debug << "<" << v.toData().size() << " bytes>"; break;
    case Value::Type::Date: debug << "date(" << v.toDate().secondsSince2001 << ")"; break;
    case Value::Type::Rect: {
        const Rect r = v.toRect();
        debug << "rect(" << r.x << "," << r.y << "," << r.width << "," << r.height << ")";
        break;
    }
    case Value::Type::Array: {
        debug << "[";
        bool first = true;
        for (const Value& item : *v.toArray()) {
            if (!first)
                debug << ", ";
            first = false;
            debug << item;
        }
        debug << "]";
        break;
    }
    case Value::Type::Dictionary: {
        debug << "{";
        bool first = true;
        for (const auto& [key, item] : *v.toDictionary()) {
            if (!first)
                debug << ", ";
            first = false;
            debug << key << ": " << item;
        }
        debug << "}";
        break;
    }
    case Value::Type::Object: debug << "object(" << v.toObject()->className << ")"; break;
    case Value::Type::Link: debug << "link"; break;
    }
    return debug;
}
