#include "document/search/record_search_index.h"

#include "document/model/record.h"
#include "platform/crypto/secure_bytes.h"
#include "toolkit/search/text_folding.h"

namespace {

// Never part of folded text from the search field (a line edit), nor of a record's field
// after folding unless the field held it; a search text with it is checked field by field.
constexpr QChar kFieldSeparator = QChar(0x0000);

} // namespace

RecordSearchIndex::~RecordSearchIndex()
{
    clear();
}

const std::array<QString, 6>& RecordSearchIndex::searchedKeys()
{
    static const std::array<QString, 6> keys = {RecordKey::name, RecordKey::url,
                                                RecordKey::account, RecordKey::note,
                                                RecordKey::userID, RecordKey::email};
    return keys;
}

QString RecordSearchIndex::buildFoldedText(const Dictionary& record)
{
    QString joined;
    for (std::size_t i = 0; i < searchedKeys().size(); ++i) {
        if (i > 0)
            joined.append(kFieldSeparator);
        if (const Value* value = record.find(searchedKeys()[i]); value && value->isString())
            joined.append(TextFolding::foldForSearch(*value->stringPtr()));
    }
    return joined;
}

const QString& RecordSearchIndex::foldedTextOf(const DictionaryPtr& record)
{
    auto [it, inserted] = m_entries.try_emplace(record.get());
    Entry& entry = it->second;
    // An expired link means the record this entry was made for is gone and the address now
    // belongs to another record.
    if (inserted || entry.record.expired()) {
        crypto::secureWipe(entry.folded);
        entry.record = record;
        entry.folded = buildFoldedText(*record);
    }
    return entry.folded;
}

bool RecordSearchIndex::recordContains(const DictionaryPtr& record, const QString& foldedSearch)
{
    if (!record)
        return false;
    if (foldedSearch.isEmpty())
        return true;
    const QString& folded = foldedTextOf(record);
    if (!foldedSearch.contains(kFieldSeparator))
        return folded.contains(foldedSearch, Qt::CaseSensitive);
    // The search text holds the separator: look at each field alone, so that a match never
    // runs from one field into the next.
    for (QStringView field : QStringView(folded).split(kFieldSeparator))
        if (field.contains(foldedSearch, Qt::CaseSensitive))
            return true;
    return false;
}

void RecordSearchIndex::invalidate(const DictionaryPtr& record)
{
    invalidate(record.get());
}

void RecordSearchIndex::invalidate(const Dictionary* record)
{
    const auto it = m_entries.find(record);
    if (it == m_entries.end())
        return;
    crypto::secureWipe(it->second.folded);
    m_entries.erase(it);
}

void RecordSearchIndex::clear()
{
    for (auto& [record, entry] : m_entries)
        crypto::secureWipe(entry.folded);
    m_entries.clear();
}

void RecordSearchIndex::prune()
{
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->second.record.expired()) {
            crypto::secureWipe(it->second.folded);
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
}
