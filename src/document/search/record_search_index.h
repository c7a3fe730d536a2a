#pragma once

// The folded search text of each record, kept so that a keystroke in the search field does
// not fold every record's text again.
//
// - A record's entry is the folded form (TextFolding) of the six searched fields, name,
//   url, account, note, userID and email, joined by a separator that folded text never
//   holds. The secret fields (password, pin, security), the dates, the usage count and the
//   category are never part of it.
// - Entries are keyed by record identity and built on first use. Whoever changes a searched
//   field of a record calls invalidate(record); the next search folds that record again.
//   A record that is gone, and a new record that happens to reuse its address, are told
//   apart, so a stale entry is never used.
// - clear() forgets every entry and wipes the folded text (the document calls it when it
//   locks): the index may hold note text, which must not outlive the unlocked content.
//
// Failure rules: a field that is missing or not a string counts as empty; nothing fails.

#include "platform/value/value.h"

#include <QString>

#include <array>
#include <memory>
#include <unordered_map>

class RecordSearchIndex {
public:
    RecordSearchIndex() = default;
    ~RecordSearchIndex();
    RecordSearchIndex(const RecordSearchIndex&) = delete;
    RecordSearchIndex& operator=(const RecordSearchIndex&) = delete;

    // The record keys that a search looks at, in the order they are joined.
    static const std::array<QString, 6>& searchedKeys();

    // Whether any searched field of the record contains the search text that
    // TextFolding::foldForSearch gave. An empty folded text is contained in every record.
    bool recordContains(const DictionaryPtr& record, const QString& foldedSearch);

    // A searched field of the record changed (or may have): its entry is built again.
    void invalidate(const DictionaryPtr& record);
    void invalidate(const Dictionary* record);
    // Forgets every entry and wipes its text.
    void clear();
    // Drops the entries of records that no longer exist.
    void prune();

    std::size_t entryCount() const { return m_entries.size(); }

private:
    struct Entry {
        std::weak_ptr<Dictionary> record; // tells a live record from a reused address
        QString folded;
    };

    const QString& foldedTextOf(const DictionaryPtr& record);
    static QString buildFoldedText(const Dictionary& record);

    std::unordered_map<const Dictionary*, Entry> m_entries;
};
