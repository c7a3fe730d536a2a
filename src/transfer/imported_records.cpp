/*
 * Hands an import's records to the document. A title-to-category hash is built once from the
 * document's categories. Each dictionary record then gets its category from its transient
 * categoryNAME, is linked both ways and appended. Afterwards each touched category's count is
 * updated once, and the document is marked edited and its lists rearranged.
 */
#include "transfer/imported_records.h"

#include "document/model/category_management.h"
#include "document/model/document_model_context.h"
#include "document/model/record.h"

#include <QHash>

#include <vector>

qsizetype ImportedRecords::takeOver(DocumentModelContext& document, CategoryManagement* categories,
                                    const ArrayPtr& records)
{
    // A locked document takes nothing and returns 0, without even a change count.
    if (document.isLocked())
        return 0;
    QXColoredCategoryArrayController* categoryController = document.categoryController();
    FilteringArrayController* recordController = document.recordController();

    // The document's categories by title, the first of each title as categoryWithTitle finds
    // it; categories made here join the table.
    QHash<QString, DictionaryPtr> byTitle;
    for (const Value& item : *document.myCategoryArray()) {
        if (!item.isDictionary())
            continue;
        const DictionaryPtr category = item.toDictionary();
        const Value title = category->value(CategoryKey::title);
        // Categories without a string title are skipped, and the contains check keeps the first
        // category of each title.
        if (title.isString() && !byTitle.contains(*title.stringPtr()))
            byTitle.insert(*title.stringPtr(), category);
    }
    // Keyed by pointer, so each category's count is updated once however many records join it.
    QHash<const Dictionary*, DictionaryPtr> touched;
    qsizetype taken = 0;
    const ArrayPtr& destination = document.myArray();
    if (records)
        destination->reserve(destination->size() + records->size());

    // A null records array gives an empty loop, and the document is still marked edited below.
    for (const Value& item : records ? records->items() : std::vector<Value>()) {
        const DictionaryPtr record = item.toDictionary();
        // Items that are not dictionaries are skipped and not counted.
        if (!record)
            continue;
        const QString title = record->value(RecordKey::categoryNAME).toString();
        record->remove(RecordKey::categoryNAME);

        DictionaryPtr category;
        if (title.isEmpty()) {
            // catToAssignToNewObject may give null, and the record then joins the document with no
            // category.
            category = recordController->catToAssignToNewObject();
        } else {
            category = byTitle.value(title);
            if (!category) {
                // The new category joins the hash: two records titled "Bank" with no such category
                // make one "Bank" category, not two.
                category = categoryController->addWithName(title);
                byTitle.insert(title, category);
            }
        }
        if (category) {
            Record::setCategory(record, category);
            Category::records(category)->append(Value(record));
            touched.insert(category.get(), category);
        }
        destination->append(Value(record));
        ++taken;
    }

    for (const DictionaryPtr& category : touched)
        Category::updateCount(category);
    // Marked Done even when no record was taken.
    document.updateChangeCount(DocumentChangeType::Done);
    if (categories)
        categories->synkCategorySubMenu();
    categoryController->rearrangeObjects();
    recordController->rearrangeObjects();
    return taken;
}
