#include "document/search/record_search_index.h"

#include "document/model/record.h"
#include "platform/services/parallel_parts.h"
#include "toolkit/search/text_folding.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cstring>

namespace {

// Separates the fields of an entry. Folded text from the search field (a line edit) never
// holds it; a search text that does is checked field by field.
constexpr char kFieldSeparator = '\0';

std::size_t hashPointer(const void* p, std::size_t mask)
{
    const auto x = std::uint64_t(reinterpret_cast<std::uintptr_t>(p)) * 0x9E3779B97F4A7C15ull;
    return std::size_t(x >> 32) & mask;
}

bool sameOwner(const std::weak_ptr<Dictionary>& owner, const DictionaryPtr& record)
{
    return !owner.owner_before(record) && !record.owner_before(owner);
}

// Clears every byte the string holds, up to its capacity, then frees it.
void wipe(std::string& s)
{
    s.resize(s.capacity());
    if (!s.empty())
        OPENSSL_cleanse(s.data(), s.size());
    std::string().swap(s);
}

// The first place of needle in the haystack. Short needles look for their first byte with
// memchr (vectorised), which beats memmem's byte-by-byte loop for them.
const char* find(const char* haystack, std::size_t size, const std::string& needle)
{
    const std::size_t n = needle.size();
    if (n == 0 || n > size)
        return n == 0 ? haystack : nullptr;
    if (n > 3)
        return static_cast<const char*>(memmem(haystack, size, needle.data(), n));
    const char* end = haystack + size - n + 1;
    for (const char* p = haystack; p < end; ++p) {
        p = static_cast<const char*>(std::memchr(p, needle[0], std::size_t(end - p)));
        if (!p)
            return nullptr;
        // The one or two bytes after the first, compared in place.
        if (n == 1 || (p[1] == needle[1] && (n == 2 || p[2] == needle[2])))
            return p;
    }
    return nullptr;
}

bool contains(const char* haystack, std::size_t size, const std::string& needle)
{
    return find(haystack, size, needle) != nullptr;
}

// Folded text of one field, appended as UTF-8: ASCII folds byte by byte.
void appendFolded(std::string& out, const QString& field)
{
    const char16_t* p = reinterpret_cast<const char16_t*>(field.utf16());
    const qsizetype n = field.size();
    bool ascii = true;
    for (qsizetype i = 0; i < n && ascii; ++i)
        ascii = p[i] < 0x80;
    if (ascii) {
        for (qsizetype i = 0; i < n; ++i) {
            const char c = char(p[i]);
            out.push_back(c >= 'A' && c <= 'Z' ? char(c + 32) : c);
        }
        return;
    }
    QByteArray utf8 = TextFolding::foldForSearch(field).toUtf8();
    out.append(utf8.constData(), std::size_t(utf8.size()));
    OPENSSL_cleanse(utf8.data(), std::size_t(utf8.size()));
}

} // namespace

RecordSearchIndex::~RecordSearchIndex()
{
    clear();
}

const std::array<QString, 6>& RecordSearchIndex::searchedKeys()
{
    static const std::array<QString, 6> keys = {RecordKey::name, RecordKey::url,    RecordKey::account,
                                                RecordKey::note, RecordKey::userID, RecordKey::email};
    return keys;
}

// ---------------------------------------------------------------- the table of records

std::size_t RecordSearchIndex::probe(const Dictionary* key) const
{
    const std::size_t mask = m_table.size() - 1;
    std::size_t i = hashPointer(key, mask);
    while (m_table[i].key && m_table[i].key != key)
        i = (i + 1) & mask;
    return i;
}

void RecordSearchIndex::growTable()
{
    std::vector<TableEntry> old = std::move(m_table);
    m_table.assign(std::max<std::size_t>(1024, old.size() * 2), TableEntry{});
    for (const TableEntry& e : old)
        if (e.key)
            m_table[probe(e.key)] = e;
}

std::uint32_t RecordSearchIndex::slotOf(const DictionaryPtr& record)
{
    if ((m_tableUsed + 1) * 2 > m_table.size())
        growTable();
    const std::size_t i = probe(record.get());
    TableEntry& entry = m_table[i];
    if (entry.key) {
        const std::uint32_t slot = entry.slot;
        // The record this slot was made for is gone and the address belongs to another.
        if (!sameOwner(m_owners[slot], record)) {
            m_owners[slot] = record;
            if (m_slots[slot].offset != kStale)
                m_deadBytes += m_slots[slot].length;
            m_slots[slot].offset = kStale;
        }
        if (m_slots[slot].offset == kStale)
            buildSlot(slot, *record);
        return slot;
    }
    const auto slot = std::uint32_t(m_slots.size());
    entry = TableEntry{record.get(), slot};
    ++m_tableUsed;
    m_slots.push_back(Slot{});
    m_owners.push_back(record);
    m_scanHits.push_back(0);
    buildSlot(slot, *record);
    return slot;
}

// ---------------------------------------------------------------- text

void RecordSearchIndex::appendText(const char* data, std::size_t size)
{
    // Grown by hand so that the buffer it leaves is wiped, not merely freed.
    if (m_text.size() + size > m_text.capacity()) {
        std::string bigger;
        bigger.reserve(std::max(m_text.capacity() * 2, m_text.size() + size + 4096));
        bigger.append(m_text);
        wipe(m_text);
        m_text = std::move(bigger);
    }
    m_text.append(data, size);
}

void RecordSearchIndex::appendEntry(std::string& out, const Dictionary& record)
{
    const auto& keys = searchedKeys();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i > 0)
            out.push_back(kFieldSeparator);
        if (const Value* value = record.find(keys[i]); value && value->isString())
            appendFolded(out, *value->stringPtr());
    }
}

void RecordSearchIndex::buildSlot(std::uint32_t slot, const Dictionary& record)
{
    const auto& keys = searchedKeys();
    // Room for the usual case up front, so that the buffer is not grown (and left behind).
    std::size_t estimate = keys.size();
    for (const QString& key : keys)
        if (const Value* value = record.find(key); value && value->isString())
            estimate += std::size_t(value->stringPtr()->size()) * 3;
    std::string folded;
    folded.reserve(estimate);
    appendEntry(folded, record);
    if (m_text.size() + folded.size() >= kStale) // beyond 32-bit offsets: start afresh
        compact(true);
    const auto offset = std::uint32_t(m_text.size());
    appendText(folded.data(), folded.size());
    // One separator after every entry too, so that no match runs into the next entry.
    appendText(&kFieldSeparator, 1);
    wipe(folded);
    m_slots[slot] = Slot{offset, std::uint32_t(m_text.size() - offset - 1)};
    m_regions.push_back(Region{offset, slot});
    if (m_scanValid)
        m_scanHits[slot] = slotContains(slot, m_scanNeedle) ? 1 : 0;
    if (m_deadBytes > 4096 && m_deadBytes > m_text.size() / 2)
        compact(false);
}

bool RecordSearchIndex::slotContains(std::uint32_t slot, const std::string& needle) const
{
    const Slot& s = m_slots[slot];
    const char* text = m_text.data() + s.offset;
    if (needle.find(kFieldSeparator) == std::string::npos)
        return contains(text, s.length, needle);
    // The search text holds the separator: look at each field alone, so that a match never
    // runs from one field into the next.
    const char* end = text + s.length;
    while (true) {
        const char* fieldEnd =
            static_cast<const char*>(std::memchr(text, kFieldSeparator, std::size_t(end - text)));
        if (!fieldEnd)
            fieldEnd = end;
        if (contains(text, std::size_t(fieldEnd - text), needle))
            return true;
        if (fieldEnd == end)
            return false;
        text = fieldEnd + 1;
    }
}

// Looks for the text in the whole buffer once, and keeps the answer for every slot.
void RecordSearchIndex::scan(const QString& foldedSearch)
{
    if (!m_scanNeedle.empty())
        OPENSSL_cleanse(m_scanNeedle.data(), m_scanNeedle.size());
    const QByteArray utf8 = foldedSearch.toUtf8();
    m_scanNeedle.assign(utf8.constData(), std::size_t(utf8.size()));
    m_scanSearch = foldedSearch;
    m_scanValid = true;
    std::fill(m_scanHits.begin(), m_scanHits.end(), std::uint8_t(0));

    if (m_scanNeedle.find(kFieldSeparator) != std::string::npos) {
        for (std::uint32_t slot = 0; slot < m_slots.size(); ++slot)
            if (m_slots[slot].offset != kStale)
                m_scanHits[slot] = slotContains(slot, m_scanNeedle) ? 1 : 0;
        return;
    }
    // The regions in parts at once, each part looking through its own stretch of the buffer.
    // A match never runs over an entry's closing separator, so none is lost at a part's end;
    // each slot has one current region, so no two parts write the same answer.
    constexpr std::size_t kRegionsPerPart = 8192;
    const std::size_t regionCount = m_regions.size();
    const std::size_t parts = ParallelParts::countFor(regionCount, kRegionsPerPart);
    ParallelParts::run(parts, [&](std::size_t part) {
        const std::size_t first = ParallelParts::begin(regionCount, parts, part);
        const std::size_t last = ParallelParts::begin(regionCount, parts, part + 1);
        if (first == last)
            return;
        const char* begin = m_text.data();
        const char* end = last < regionCount ? begin + m_regions[last].offset : begin + m_text.size();
        const char* from = begin + m_regions[first].offset;
        std::size_t region = first; // the next region that may hold a hit
        while (from < end) {
            const char* hit = find(from, std::size_t(end - from), m_scanNeedle);
            if (!hit)
                break;
            const auto at = std::uint32_t(hit - begin);
            // Hits come in order, so the region of this one is found by walking on.
            while (region + 1 < last && m_regions[region + 1].offset <= at)
                ++region;
            const Region& r = m_regions[region];
            if (m_slots[r.slot].offset == r.offset)
                m_scanHits[r.slot] = 1;
            // The next entry's text starts after this region's closing separator.
            ++region;
            from = region < last ? begin + m_regions[region].offset : end;
        }
    });
}

bool RecordSearchIndex::recordContains(const DictionaryPtr& record, const QString& foldedSearch)
{
    if (!record)
        return false;
    if (foldedSearch.isEmpty())
        return true;
    if (!m_scanValid || foldedSearch != m_scanSearch)
        scan(foldedSearch);
    return m_scanHits[slotOf(record)] != 0;
}

std::uint32_t RecordSearchIndex::currentSlotOf(const DictionaryPtr& record) const
{
    if (m_table.empty())
        return kStale;
    const TableEntry& entry = m_table[probe(record.get())];
    if (!entry.key || m_slots[entry.slot].offset == kStale || !sameOwner(m_owners[entry.slot], record))
        return kStale;
    return entry.slot;
}

void RecordSearchIndex::containsEach(const std::vector<DictionaryPtr>& records, const QString& foldedSearch,
                                     std::vector<std::uint8_t>& contains)
{
    const std::size_t n = records.size();
    contains.assign(n, 0);
    if (foldedSearch.isEmpty()) {
        for (std::size_t i = 0; i < n; ++i)
            contains[i] = records[i] ? 1 : 0;
        return;
    }
    if (!m_scanValid || foldedSearch != m_scanSearch)
        scan(foldedSearch);
    // Records with a current entry are answered in parts at once, reading only; the others
    // (new, edited, or at the address of one gone) are built afterwards, one by one.
    constexpr std::uint8_t kLater = 2;
    constexpr std::size_t kRecordsPerPart = 8192;
    const std::size_t parts = ParallelParts::countFor(n, kRecordsPerPart);
    ParallelParts::run(parts, [&](std::size_t part) {
        const std::size_t end = ParallelParts::begin(n, parts, part + 1);
        for (std::size_t i = ParallelParts::begin(n, parts, part); i < end; ++i) {
            if (!records[i])
                continue;
            const std::uint32_t slot = currentSlotOf(records[i]);
            contains[i] = slot == kStale ? kLater : m_scanHits[slot];
        }
    });
    for (std::size_t i = 0; i < n; ++i)
        if (contains[i] == kLater)
            contains[i] = m_scanHits[slotOf(records[i])];
}

// ---------------------------------------------------------------- all at once

void RecordSearchIndex::buildAll(const Array& records)
{
    clear();
    const std::vector<Value>& items = records.items();
    const std::size_t n = items.size();
    if (n >= kStale)
        return; // beyond 32-bit slots: entries are made on first use
    // Below this many records a part would cost more than it saves.
    constexpr std::size_t kRecordsPerPart = 2048;
    const std::size_t parts = ParallelParts::countFor(n, kRecordsPerPart);
    m_slots.assign(n, Slot{});
    m_owners.assign(n, std::weak_ptr<Dictionary>());
    m_scanHits.assign(n, 0);

    // Each part folds its records into a text of its own, its slots' offsets local to it.
    std::vector<std::string> texts(parts);
    ParallelParts::run(parts, [&](std::size_t part) {
        const std::size_t end = ParallelParts::begin(n, parts, part + 1);
        std::string& text = texts[part];
        std::size_t estimate = 0;
        for (std::size_t i = ParallelParts::begin(n, parts, part); i < end; ++i)
            if (const DictionaryPtr* record = items[i].dictionaryPtr())
                for (const QString& key : searchedKeys())
                    if (const Value* value = (*record)->find(key); value && value->isString())
                        estimate += std::size_t(value->stringPtr()->size()) + 1;
        text.reserve(estimate + estimate / 8 + 64);
        for (std::size_t i = ParallelParts::begin(n, parts, part); i < end; ++i) {
            const DictionaryPtr* record = items[i].dictionaryPtr();
            if (!record)
                continue;
            const std::size_t offset = text.size();
            appendEntry(text, **record);
            m_slots[i] = Slot{std::uint32_t(offset), std::uint32_t(text.size() - offset)};
            text.push_back(kFieldSeparator);
            m_owners[i] = *record;
        }
    });

    // The parts' texts one after the other in one buffer of the exact size.
    std::vector<std::size_t> base(parts + 1, 0);
    for (std::size_t part = 0; part < parts; ++part)
        base[part + 1] = base[part] + texts[part].size();
    if (base[parts] >= kStale) {
        for (std::string& text : texts)
            wipe(text);
        clear();
        return;
    }
    m_text.reserve(base[parts]);
    m_text.resize(base[parts]);
    ParallelParts::run(parts, [&](std::size_t part) {
        std::memcpy(m_text.data() + base[part], texts[part].data(), texts[part].size());
        wipe(texts[part]);
    });

    m_regions.reserve(n);
    std::size_t tableSize = 1024;
    while (tableSize < 2 * (n + 1))
        tableSize *= 2;
    m_table.assign(tableSize, TableEntry{});
    for (std::size_t part = 0; part < parts; ++part) {
        const std::size_t end = ParallelParts::begin(n, parts, part + 1);
        for (std::size_t i = ParallelParts::begin(n, parts, part); i < end; ++i) {
            const DictionaryPtr* record = items[i].dictionaryPtr();
            if (!record)
                continue;
            m_slots[i].offset += std::uint32_t(base[part]);
            m_regions.push_back(Region{m_slots[i].offset, std::uint32_t(i)});
            TableEntry& entry = m_table[probe(record->get())];
            if (entry.key) {
                // The same record twice: its first slot serves both, the second is let go of.
                m_owners[i].reset();
                continue;
            }
            entry = TableEntry{record->get(), std::uint32_t(i)};
            ++m_tableUsed;
        }
    }
    m_ready = true;
}

// ---------------------------------------------------------------- upkeep

void RecordSearchIndex::invalidate(const DictionaryPtr& record)
{
    if (!record || m_table.empty())
        return;
    const TableEntry& entry = m_table[probe(record.get())];
    if (!entry.key)
        return;
    Slot& slot = m_slots[entry.slot];
    if (slot.offset != kStale) {
        OPENSSL_cleanse(m_text.data() + slot.offset, slot.length);
        m_deadBytes += slot.length;
        slot.offset = kStale;
    }
}

void RecordSearchIndex::compact(bool dropExpired)
{
    std::string text;
    std::vector<Slot> kept;
    std::vector<std::weak_ptr<Dictionary>> owners;
    std::vector<Region> regions;
    std::vector<std::uint8_t> hits;
    std::vector<std::uint32_t> newSlotOf(m_slots.size(), kStale);
    for (std::uint32_t slot = 0; slot < m_slots.size(); ++slot) {
        if (dropExpired && m_owners[slot].expired())
            continue;
        const Slot& s = m_slots[slot];
        newSlotOf[slot] = std::uint32_t(kept.size());
        Slot moved;
        if (s.offset != kStale) {
            moved = Slot{std::uint32_t(text.size()), s.length};
            regions.push_back(Region{moved.offset, std::uint32_t(kept.size())});
            text.append(m_text, s.offset, s.length + 1);
        }
        kept.push_back(moved);
        owners.push_back(m_owners[slot]);
        hits.push_back(m_scanHits[slot]);
    }
    std::vector<TableEntry> table = std::move(m_table);
    m_table.assign(std::max<std::size_t>(1024, table.size()), TableEntry{});
    m_tableUsed = 0;
    for (const TableEntry& e : table) {
        if (e.key && newSlotOf[e.slot] != kStale) {
            m_table[probe(e.key)] = TableEntry{e.key, newSlotOf[e.slot]};
            ++m_tableUsed;
        }
    }
    wipe(m_text);
    m_text = std::move(text);
    m_deadBytes = 0;
    m_slots = std::move(kept);
    m_owners = std::move(owners);
    m_regions = std::move(regions);
    m_scanHits = std::move(hits);
}

void RecordSearchIndex::prune()
{
    compact(true);
}

void RecordSearchIndex::clear()
{
    wipe(m_text);
    if (!m_scanNeedle.empty())
        OPENSSL_cleanse(m_scanNeedle.data(), m_scanNeedle.size());
    m_scanNeedle.clear();
    m_scanSearch.clear();
    m_scanValid = false;
    m_deadBytes = 0;
    m_slots.clear();
    m_owners.clear();
    m_regions.clear();
    m_scanHits.clear();
    m_table.clear();
    m_tableUsed = 0;
    m_ready = false;
}
