#include "document/search/record_search_filter.h"

#include "document/model/record.h"
#include "toolkit/search/text_folding.h"

bool RecordSearchFilter::isActive(const QString& categoryString, const QString& searchString)
{
    return !categoryString.isEmpty() || !searchString.isEmpty();
}

QString RecordSearchFilter::filterDescription(const QString& categoryString,
                                              const QString& searchString)
{
    QString text;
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
    if (!isActive(categoryString, searchString))
        return {};
    if (!index)
        index = std::make_shared<RecordSearchIndex>();
    const QString folded = TextFolding::foldForSearch(searchString);
    return [index = std::move(index), category = categoryString,
            folded](const DictionaryPtr& record) {
        if (!category.isEmpty()) {
            const DictionaryPtr recordCategory = Record::category(record);
            if (!recordCategory || Category::title(recordCategory) != category)
                return false;
        }
        return folded.isEmpty() || index->recordContains(record, folded);
    };
}

void RecordSearchFilter::invalidateOnEdits(ArrayController& controller,
                                           const std::shared_ptr<RecordSearchIndex>& index)
{
    const std::weak_ptr<RecordSearchIndex> weak = index;
    ArrayController* source = &controller;
    QObject::connect(source, &ArrayController::objectValuesChanged, source,
                     [weak](const DictionaryPtr& record) {
                         if (const auto index = weak.lock())
                             index->invalidate(record);
                     });
    // A removed record's text is wiped at once (undo may bring the record back; it is then
    // folded again).
    QObject::connect(source, &ArrayController::arrangedObjectsAboutToBeRemoved, source,
                     [weak, source](int first, int last) {
                         if (const auto index = weak.lock())
                             for (int row = first; row <= last; ++row)
                                 index->invalidate(source->arrangedObjectAt(row));
                     });
}
