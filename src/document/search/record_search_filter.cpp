/*
 * Builds the record controller's filter from a category title and a search text. termsFor captures
 * both strings once. The predicate checks one record, category first. The batch asks the index
 * about the whole list, then clears the records outside the category. invalidateOnEdits keeps the
 * shared index current with the controller's edits and removals.
 */
#include "document/search/record_search_filter.h"

#include "document/model/record.h"
#include "toolkit/search/text_folding.h"

#include <optional>

namespace {

// An empty title matches every record. Otherwise the comparison is case-sensitive, so "Web" fails
// against a category titled "web".
bool inCategory(const DictionaryPtr& record, const QString& category)
{
    if (category.isEmpty())
        return true;
    const DictionaryPtr recordCategory = Record::category(record);
    return recordCategory && Category::title(recordCategory) == category;
}

// What a filter holds: the index, the category title and the folded search text.
struct Terms {
    std::shared_ptr<RecordSearchIndex> index;
    QString category;
    QString folded;
};

// Nothing when neither string is set (no filter).
std::optional<Terms> termsFor(std::shared_ptr<RecordSearchIndex> index, const QString& categoryString,
                              const QString& searchString)
{
    // Nullopt only when both strings are empty; a category alone still gives terms, with an empty
    // folded text.
    if (!RecordSearchFilter::isActive(categoryString, searchString))
        return std::nullopt;
    // A null index is replaced by one owned by this filter alone, so its entries last only as long
    // as the filter.
    if (!index)
        index = std::make_shared<RecordSearchIndex>();
    return Terms{std::move(index), categoryString, TextFolding::foldForSearch(searchString)};
}

} // namespace

bool RecordSearchFilter::isActive(const QString& categoryString, const QString& searchString)
{
    return !categoryString.isEmpty() || !searchString.isEmpty();
}

QString RecordSearchFilter::filterDescription(const QString& categoryString,
                                              const QString& searchString)
{
    QString text;
    // Category "Web" with search "bank" gives " category = 'Web' and search string = 'bank'",
    // leading space included.
    if (!categoryString.isEmpty())
        text += QStringLiteral(" category = '") + categoryString + QLatin1Char('\'');
    if (!searchString.isEmpty()) {
        if (!text.isEmpty())
            text += QStringLiteral(" and");
        text += QStringLiteral(" search string = '") + searchString + QLatin1Char('\'');
    }
    return text;
}

ArrayController::FilterPredicate RecordSearchFilter::predicate(
    std::shared_ptr<RecordSearchIndex> index, const QString& categoryString,
    const QString& searchString)
{
    std::optional<Terms> terms = termsFor(std::move(index), categoryString, searchString);
    if (!terms)
        return {};
    // Captured by value, so the strings are frozen. An empty folded text never touches the index.
    return [t = std::move(*terms)](const DictionaryPtr& record) {
        return inCategory(record, t.category)
               && (t.folded.isEmpty() || t.index->recordContains(record, t.folded));
    };
}

ArrayController::FilterBatch RecordSearchFilter::batch(std::shared_ptr<RecordSearchIndex> index,
                                                       const QString& categoryString,
                                                       const QString& searchString)
{
    std::optional<Terms> terms = termsFor(std::move(index), categoryString, searchString);
    if (!terms)
        return {};
    // With an empty folded text, containsEach passes every non-null record, so only the category
    // decides.
    return [t = std::move(*terms)](const std::vector<DictionaryPtr>& records,
                                   std::vector<std::uint8_t>& passes) {
        // containsEach resizes passes to the records' count, so the loop below can index both by
        // the same position.
        t.index->containsEach(records, t.folded, passes);
        for (std::size_t i = 0; i < records.size(); ++i)
            if (passes[i] && !inCategory(records[i], t.category))
                passes[i] = 0;
    };
}

void RecordSearchFilter::invalidateOnEdits(ArrayController& controller,
                                           const std::shared_ptr<RecordSearchIndex>& index)
{
    // Held weakly so that the connections never keep the index alive; once it is gone, the slots
    // do nothing.
    const std::weak_ptr<RecordSearchIndex> weak = index;
    ArrayController* source = &controller;
    // The controller is the context object, so the connection ends with it. An edited record is
    // only marked stale and is folded again at its next look-up.
    QObject::connect(source, &ArrayController::objectValuesChanged, source,
                     [weak](const DictionaryPtr& record) {
                         if (const auto index = weak.lock())
                             index->invalidate(record);
                     });
    // A removed record's text is wiped at once (undo may bring the record back; it is then
    // folded again).
    QObject::connect(source, &ArrayController::arrangedObjectsAboutToBeRemoved, source,
                     [weak, source](int first, int last) {
                         // The rows first through last, inclusive, are read while they are still
                         // arranged.
                         if (const auto index = weak.lock())
                             for (int row = first; row <= last; ++row)
                                 index->invalidate(source->arrangedObjectAt(row));
                     });
}
