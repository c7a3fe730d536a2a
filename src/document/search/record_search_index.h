#pragma once

// The folded search text of each record, kept so that a keystroke in the search field does
// not fold every record's text again.
//
// - A record's entry is the folded form (TextFolding) of the six searched fields, name,
//   url, account, note, userID and email, as UTF-8, the fields separated by a byte that
//   folded text never holds. The secret fields (password, pin, security), the dates, the
//   usage count and the category are never part of it.
// - Entries are keyed by record identity and built on first use. Whoever changes a searched
//   field of a record calls invalidate(record); the next search folds that record again.
//   A record that is gone, and a new record that happens to reuse its address, are told
//   apart, so a stale entry is never used.
// - All entries sit in one buffer. A new search text is looked for once in the whole buffer
//   and the answer kept per entry, so that asking record after record for the same text
//   costs a table look-up each. containsEach() answers for a whole list at once, its look-ups
//   in parts on the machine's threads (ParallelParts), alike to asking record after record.
// - buildAll() makes the entries of every record of an array at once, on the machine's threads
//   (ParallelParts): the index is then ready, and a first search folds nothing. It reads the
//   records while the calling thread waits, so nothing may change them meanwhile, as nothing
//   can while the main thread is in it. Before it (or without it) entries are made on first
//   use, as above, so a search is answered alike either way.
// - clear() forgets every entry and wipes the folded text (the document calls it when it
//   locks): the index may hold note text, which must not outlive the unlocked content. Every
//   buffer the index lets go of is wiped first.
//
// Failure rules: a field that is missing or not a string counts as empty; nothing fails.

#include "platform/value/value.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class RecordSearchIndex {
public:
    RecordSearchIndex() = default;
    ~RecordSearchIndex();
    RecordSearchIndex(const RecordSearchIndex&) = delete;
    RecordSearchIndex& operator=(const RecordSearchIndex&) = delete;

    // The record keys that a search looks at.
    static const std::array<QString, 6>& searchedKeys();

    // Whether any searched field of the record contains the search text that
    // TextFolding::foldForSearch gave. An empty folded text is contained in every record.
    bool recordContains(const DictionaryPtr& record, const QString& foldedSearch);
    // recordContains() for every record of the list: contains[i] is 1 or 0 for records[i].
    void containsEach(const std::vector<DictionaryPtr>& records, const QString& foldedSearch,
                      std::vector<std::uint8_t>& contains);

    // Makes the entries of every record (dictionary) of the array, forgetting any others; the
    // index is ready afterwards.
    void buildAll(const Array& records);
    // Whether buildAll() has made the entries of the records since the last clear().
    bool isReady() const { return m_ready; }

    // A searched field of the record changed (or may have): its entry is built again.
    void invalidate(const DictionaryPtr& record);
    // Forgets every entry and wipes its text.
    void clear();
    // Drops the entries of records that no longer exist.
    void prune();

    std::size_t entryCount() const { return m_slots.size(); }

private:
    static constexpr std::uint32_t kStale = UINT32_MAX;

    struct Slot {
        std::uint32_t offset = kStale; // where its text starts in m_text; kStale: build again
        std::uint32_t length = 0;
    };
    // A stretch of m_text that held a slot's text; current while the slot still starts there.
    struct Region {
        std::uint32_t offset;
        std::uint32_t slot;
    };
    struct TableEntry {
        const Dictionary* key = nullptr;
        std::uint32_t slot = 0;
    };

    std::uint32_t slotOf(const DictionaryPtr& record);
    // The record's slot when its entry is current, kStale otherwise; reads only.
    std::uint32_t currentSlotOf(const DictionaryPtr& record) const;
    std::size_t probe(const Dictionary* key) const;
    void growTable();
    void buildSlot(std::uint32_t slot, const Dictionary& record);
    // Appends the record's folded entry text (without the closing separator).
    static void appendEntry(std::string& out, const Dictionary& record);
    bool slotContains(std::uint32_t slot, const std::string& needle) const;
    void scan(const QString& foldedSearch);
    void appendText(const char* data, std::size_t size);
    void compact(bool dropExpired);

    std::string m_text;
    std::size_t m_deadBytes = 0;
    std::vector<Slot> m_slots;
    std::vector<std::weak_ptr<Dictionary>> m_owners; // by slot; tells records apart
    std::vector<Region> m_regions;                   // by offset, ascending
    std::vector<TableEntry> m_table;                 // open addressing, power-of-two size
    std::size_t m_tableUsed = 0;
    bool m_ready = false;

    // The last search text looked for, and the answer for each slot.
    QString m_scanSearch;
    std::string m_scanNeedle;
    bool m_scanValid = false;
    std::vector<std::uint8_t> m_scanHits;
};
