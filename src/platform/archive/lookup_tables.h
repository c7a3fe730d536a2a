#pragma once

// Open-addressing lookup tables for the property-list and archive writers, which look up every
// string and number of a document once, and for walks over a whole document's containers: linear probing over a flat array is several times
// faster than a node-based hash for the millions of lookups of a large document.

#include "platform/archive/chunked_store.h"
#include "platform/archive/large_blocks.h"
#include "platform/crypto/secure_bytes.h"

#include <QString>
#include <QStringView>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

namespace plist {

inline std::uint64_t mix64(std::uint64_t h)
{
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 29;
    h *= 0x94D049BB133111EBull;
    h ^= h >> 32;
    return h;
}

// A place in [0, capacity) for a hash, taken from its high bits (multiply-shift), so that a
// table's capacity need not be a power of two. `bits` is the hash's width: 32 or 64.
template <int bits>
inline std::size_t placeIn(std::uint64_t hash, std::size_t capacity)
{
    return static_cast<std::size_t>((static_cast<unsigned __int128>(hash) * capacity) >> bits);
}

// The capacity that holds `count` keys at a load of at most 3/4, and never less than `floor`.
inline std::size_t capacityFor(std::size_t count, std::size_t floor = 64)
{
    const std::size_t needed = count + (count + 2) / 3; // ceil(4 * count / 3)
    return needed < floor ? floor : needed;
}

inline std::uint64_t hashString(QStringView s)
{
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    std::size_t n = static_cast<std::size_t>(s.size()) * sizeof(char16_t);
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
    while (n >= 8) {
        std::uint64_t chunk;
        std::memcpy(&chunk, p, 8);
        h = (h ^ chunk) * 0xBF58476D1CE4E5B9ull;
        h ^= h >> 31;
        p += 8;
        n -= 8;
    }
    std::uint64_t tail = 0;
    if (n != 0)
        std::memcpy(&tail, p, n);
    return mix64(h ^ tail);
}

// Strings to 32-bit numbers. A probe slot holds 8 bytes (the high half of the string's hash,
// which also places it, and the entry's index + 1), an entry 12: 8 for where the text is and
// its length, 4 for the number, so that a million strings are looked up without a cache miss
// on every probe and take about 23 MB. Slots are filled to at most 3/4, of any capacity (not
// only powers of two). Key is QString (the table keeps a shared copy of each key) or
// QStringView (the caller keeps the strings alive and unchanged while the table is used).
template <typename Key>
class BasicStringTable {
public:
    // Starts loading the probe slot of s, so that a later lookup does not wait for memory.
    void prefetch(QStringView s) const
    {
        if (!m_slots.empty())
            __builtin_prefetch(&m_slots[indexOf(placeOf(hashString(s)))]);
    }

    // Makes room for `count` strings at once, so that filling the table never moves its slots.
    void reserve(std::size_t count)
    {
        const std::size_t capacity = capacityFor(count);
        if (capacity > m_slots.size())
            resize(capacity);
    }

    // The number already stored for s, or stores `value` for it and gives nullptr. A string
    // longer than 2^32 - 1 code units is never stored (each one is new).
    const std::uint32_t* findOrInsert(const Key& s, std::uint32_t value)
    {
        if (static_cast<std::uint64_t>(s.size()) > UINT32_MAX)
            return nullptr;
        if (4 * (m_texts.size() + 1) > 3 * m_slots.size())
            grow();
        const std::uint32_t place = placeOf(hashString(s));
        const auto size = static_cast<std::uint32_t>(s.size());
        std::size_t i = indexOf(place);
        for (;; i = next(i)) {
            const std::uint64_t slot = m_slots[i];
            if (!slot)
                break;
            if ((slot >> 32) != place)
                continue;
            const std::size_t entry = (slot & 0xFFFFFFFFu) - 1;
            const QStringView known = textOf(m_texts[entry]);
            if (known.size() == size && known == QStringView(s))
                return &m_values[entry];
        }
        if (m_texts.size() >= UINT32_MAX - 1)
            return nullptr; // full: the string is taken as new
        const QChar* text = QStringView(s).data();
        if constexpr (std::is_same_v<Key, QString>) {
            m_copies.push_back(s);
            text = m_copies.back().constData();
        }
        m_texts.push_back(textWord(text, size));
        m_values.push_back(value);
        m_slots[i] = (std::uint64_t(place) << 32) | m_texts.size();
        return nullptr;
    }

private:
    // The probe slots (hashes of record passwords among them) are wiped when freed.
    using Slots = std::vector<std::uint64_t, BlockAllocator<std::uint64_t, true>>;
    Slots m_slots; // 0: empty
    // The entries by index, in two stores (growing copies nothing): where each text is and its
    // length in one word, and the numbers.
    ChunkedStore<std::uint64_t> m_texts;
    ChunkedStore<std::uint32_t> m_values;
    // A text word holds the address halved (texts are arrays of 2-byte QChars) in its low 46
    // bits and the length in its high 18. A text whose address or length does not fit is kept
    // here instead, the word holding its index and the length kLongText.
    struct LongText {
        const QChar* text;
        std::uint32_t size;
    };
    std::vector<LongText> m_longTexts;
    std::vector<QString> m_copies; // the keys' texts, when the table keeps them

    static constexpr int kAddressBits = 46;
    static constexpr std::uint64_t kLongText = (std::uint64_t(1) << (64 - kAddressBits)) - 1;
    static constexpr std::uint64_t kAddressMask = (std::uint64_t(1) << kAddressBits) - 1;

    std::uint64_t textWord(const QChar* text, std::uint32_t size)
    {
        const auto address = reinterpret_cast<std::uintptr_t>(text);
        if (address % 2 == 0 && (address >> 1) <= kAddressMask && size < kLongText)
            return (std::uint64_t(size) << kAddressBits) | (address >> 1);
        m_longTexts.push_back(LongText{text, size});
        return (kLongText << kAddressBits) | (m_longTexts.size() - 1);
    }

    QStringView textOf(std::uint64_t word) const
    {
        const std::uint64_t size = word >> kAddressBits;
        if (size == kLongText) {
            const LongText& kept = m_longTexts[word & kAddressMask];
            return QStringView(kept.text, kept.size);
        }
        return QStringView(
            reinterpret_cast<const QChar*>(static_cast<std::uintptr_t>((word & kAddressMask) << 1)),
            static_cast<qsizetype>(size));
    }

    static std::uint32_t placeOf(std::uint64_t hash) { return static_cast<std::uint32_t>(hash >> 32); }
    std::size_t indexOf(std::uint32_t place) const { return placeIn<32>(place, m_slots.size()); }
    std::size_t next(std::size_t i) const { return ++i == m_slots.size() ? 0 : i; }

    void grow() { resize(m_slots.empty() ? 64 : m_slots.size() * 2); }

    // Moving needs no string: a slot's hash half gives its new place.
    void resize(std::size_t capacity)
    {
        Slots old(capacity, 0);
        old.swap(m_slots);
        for (const std::uint64_t slot : old) {
            if (!slot)
                continue;
            std::size_t i = indexOf(static_cast<std::uint32_t>(slot >> 32));
            while (m_slots[i])
                i = next(i);
            m_slots[i] = slot;
        }
    }
};

using StringTable = BasicStringTable<QString>;
using StringViewTable = BasicStringTable<QStringView>;

// 64-bit keys (integers, the bits of a double, or addresses) to numbers of type Number (32 or
// 64 bits). Which slots are used is kept in a bitmap beside them, so that a slot is the key and
// the number alone: 12 bytes with 32-bit numbers, 16 with 64-bit ones. Slots are filled to at
// most 3/4, of any capacity (not only powers of two).
template <typename Number>
class BasicIntTable {
    static_assert(std::is_same_v<Number, std::uint32_t> || std::is_same_v<Number, std::uint64_t>);

public:
    // The number already stored for key, or stores `value` for it and gives nullptr.
    Number* findOrInsert(std::uint64_t key, Number value)
    {
        if (4 * (m_count + 1) > 3 * m_slots.size())
            grow();
        std::size_t i = indexOf(key);
        while (used(i)) {
            if (m_slots[i].key() == key)
                return &m_slots[i].value;
            i = next(i);
        }
        m_slots[i] = Slot(key, value);
        m_used[i / 64] |= std::uint64_t(1) << (i % 64);
        ++m_count;
        return nullptr;
    }

    void insert(std::uint64_t key, Number value)
    {
        if (Number* known = findOrInsert(key, value))
            *known = value;
    }

    // The number stored for key, or null; changes nothing, so several threads may look up
    // at once while none inserts.
    const Number* find(std::uint64_t key) const
    {
        if (m_count == 0)
            return nullptr;
        for (std::size_t i = indexOf(key); used(i); i = next(i))
            if (m_slots[i].key() == key)
                return &m_slots[i].value;
        return nullptr;
    }

    // Makes room for `count` keys at once, so that filling the table never grows it.
    void reserve(std::size_t count)
    {
        const std::size_t capacity = capacityFor(count);
        if (capacity > m_slots.size())
            growTo(capacity);
    }

private:
    // The key as two halves, so that with a 32-bit number the slot takes 12 bytes, not 16.
    struct Slot {
        std::uint32_t halves[2] = {0, 0};
        Number value = 0;

        Slot() = default;
        Slot(std::uint64_t key, Number v) : value(v) { std::memcpy(halves, &key, sizeof key); }
        std::uint64_t key() const
        {
            std::uint64_t k;
            std::memcpy(&k, halves, sizeof k);
            return k;
        }
    };
    static_assert(sizeof(Slot) == 8 + sizeof(Number));

    std::vector<Slot, BlockAllocator<Slot>> m_slots;
    std::vector<std::uint64_t, BlockAllocator<std::uint64_t>> m_used; // a bit per slot
    std::size_t m_count = 0;

    std::size_t indexOf(std::uint64_t key) const { return placeIn<64>(mix64(key), m_slots.size()); }
    std::size_t next(std::size_t i) const { return ++i == m_slots.size() ? 0 : i; }
    bool used(std::size_t i) const { return (m_used[i / 64] >> (i % 64)) & 1; }

    void grow() { growTo(m_slots.empty() ? 64 : m_slots.size() * 2); }

    void growTo(std::size_t capacity)
    {
        auto old = std::move(m_slots);
        auto oldUsed = std::move(m_used);
        m_slots.assign(capacity, Slot{});
        m_used.assign((capacity + 63) / 64, 0);
        for (std::size_t k = 0; k < old.size(); ++k) {
            if (!((oldUsed[k / 64] >> (k % 64)) & 1))
                continue;
            std::size_t i = indexOf(old[k].key());
            while (used(i))
                i = next(i);
            m_slots[i] = old[k];
            m_used[i / 64] |= std::uint64_t(1) << (i % 64);
        }
    }
};

// Numbers of up to 64 bits, and the narrower table for numbers that fit 32 (UIDs, references).
using IntTable = BasicIntTable<std::uint64_t>;
using IntTable32 = BasicIntTable<std::uint32_t>;

// Addresses claimed once each, by several threads at once (the parts of a walk over a whole
// document, each container walked by the part that claims it first): open addressing over
// slots that are taken with compare-and-swap. claim() never grows the table: once three
// quarters are taken it answers Full and the caller keeps the address for later; insert(),
// for one thread alone while no claim() runs, grows it.
class ClaimTable {
public:
    enum class Claim { Claimed, Taken, Full };

    // Room for `count` addresses; for one thread alone, before any claim().
    void reserve(std::size_t count)
    {
        std::size_t capacity = 64;
        while (capacity < 2 * count)
            capacity *= 2;
        if (capacity > m_capacity)
            rebuild(capacity);
    }

    Claim claim(std::uintptr_t key)
    {
        if (m_capacity == 0 || 4 * (m_count.load(std::memory_order_relaxed) + 1) > 3 * m_capacity)
            return Claim::Full;
        for (std::size_t i = mix64(key) & (m_capacity - 1), probes = 0; probes < m_capacity;
             i = (i + 1) & (m_capacity - 1), ++probes) {
            std::uintptr_t seen = m_slots[i].load(std::memory_order_relaxed);
            if (seen == 0 && m_slots[i].compare_exchange_strong(seen, key, std::memory_order_relaxed)) {
                m_count.fetch_add(1, std::memory_order_relaxed);
                return Claim::Claimed;
            }
            if (seen == key)
                return Claim::Taken;
        }
        return Claim::Full;
    }

    // True when `key` was not there yet (and now is).
    bool insert(std::uintptr_t key)
    {
        if (4 * (m_count.load(std::memory_order_relaxed) + 1) > 3 * m_capacity)
            rebuild(m_capacity == 0 ? 64 : 2 * m_capacity);
        return claim(key) == Claim::Claimed;
    }

private:
    std::unique_ptr<std::atomic<std::uintptr_t>[]> m_slots; // 0: free
    std::size_t m_capacity = 0;
    std::atomic<std::size_t> m_count{0};

    void rebuild(std::size_t capacity)
    {
        std::unique_ptr<std::atomic<std::uintptr_t>[]> old = std::move(m_slots);
        const std::size_t oldCapacity = m_capacity;
        m_slots = std::make_unique<std::atomic<std::uintptr_t>[]>(capacity);
        m_capacity = capacity;
        m_count.store(0, std::memory_order_relaxed);
        for (std::size_t i = 0; i < oldCapacity; ++i)
            if (const std::uintptr_t key = old[i].load(std::memory_order_relaxed))
                claim(key);
    }
};

} // namespace plist
