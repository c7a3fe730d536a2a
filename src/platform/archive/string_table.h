#pragma once

// An open-addressing table from string contents to a number, for the archive writers, which
// look up every string of a document once. It holds views: the strings must outlive it.

#include <QString>
#include <QStringView>

#include <cstdint>
#include <cstring>
#include <vector>

namespace plist {

inline std::uint64_t hashString(QStringView s)
{
    // 8 bytes at a time, multiply-xorshift mixing; good enough spread for a linear-probe table.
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
    std::memcpy(&tail, p, n);
    h = (h ^ tail) * 0x94D049BB133111EBull;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return h;
}

class StringTable {
public:
    // The number stored for s, or nullptr when s is not in the table.
    const std::uint64_t* find(QStringView s) const
    {
        if (m_slots.empty())
            return nullptr;
        const std::uint64_t h = hashString(s);
        for (std::size_t i = h & m_mask;; i = (i + 1) & m_mask) {
            const Slot& slot = m_slots[i];
            if (!slot.used)
                return nullptr;
            if (slot.hash == h && QStringView(slot.data, slot.size) == s)
                return &slot.value;
        }
    }

    void insert(QStringView s, std::uint64_t value)
    {
        if ((m_count + 1) * 2 > m_slots.size())
            grow();
        const std::uint64_t h = hashString(s);
        std::size_t i = h & m_mask;
        while (m_slots[i].used) {
            if (m_slots[i].hash == h && QStringView(m_slots[i].data, m_slots[i].size) == s) {
                m_slots[i].value = value;
                return;
            }
            i = (i + 1) & m_mask;
        }
        m_slots[i] = Slot{h, s.data(), s.size(), value, true};
        ++m_count;
    }

private:
    struct Slot {
        std::uint64_t hash = 0;
        const QChar* data = nullptr;
        qsizetype size = 0;
        std::uint64_t value = 0;
        bool used = false;
    };
    std::vector<Slot> m_slots;
    std::size_t m_mask = 0;
    std::size_t m_count = 0;

    void grow()
    {
        std::vector<Slot> old = std::move(m_slots);
        const std::size_t capacity = old.empty() ? 64 : old.size() * 2;
        m_slots.assign(capacity, Slot{});
        m_mask = capacity - 1;
        for (const Slot& slot : old) {
            if (!slot.used)
                continue;
            std::size_t i = slot.hash & m_mask;
            while (m_slots[i].used)
                i = (i + 1) & m_mask;
            m_slots[i] = slot;
        }
    }
};

} // namespace plist
