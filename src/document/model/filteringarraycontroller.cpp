/*
 * Runs the record list's controller. Records get linked to their category on the way in and
 * unlinked on the way out, through assignCategory and removeRecordFromCategory. The record the
 * user chose last is kept as a weak pointer. m_filtering, set only inside filterSelectingFirstRow,
 * stops the selection changes a filter causes from replacing it. New records take their category
 * from catToAssignToNewObject, which may add a default category.
 */
#include "document/model/filteringarraycontroller.h"

#include "document/model/document_model_context.h"
#include "document/model/qxcategoryarraycontroller.h"
#include "document/model/record.h"

FilteringArrayController::FilteringArrayController(QObject* parent) : ArrayController(parent)
{
    // Any selection change made outside filterSelectingFirstRow counts as the user's choice.
    connect(this, &ArrayController::selectionChanged, this, [this] {
        if (!m_filtering)
            selectionChosenByUser();
    });
}

DictionaryPtr FilteringArrayController::lastChosenRecord() const
{
    // The weak pointer reads null once the record is freed; containsObject skips a removed record
    // still held elsewhere.
    if (DictionaryPtr chosen = m_lastChosen.lock(); chosen && containsObject(chosen))
        return chosen;
    return lastSelectedObject();
}

void FilteringArrayController::selectionChosenByUser()
{
    m_lastChosen = lastSelectedObject();
}

void FilteringArrayController::filterSelectingFirstRow(FilterPredicate predicate, FilterBatch batch)
{
    // The flag covers both the filter and the first-row selection, so the selectionChanged they
    // emit leaves m_lastChosen as it was.
    m_filtering = true;
    setFilterPredicate(std::move(predicate), std::move(batch));
    if (arrangedCount() > 0)
        setSelectionIndex(0);
    m_filtering = false;
}

bool FilteringArrayController::isDocumentCategory(const DictionaryPtr& category) const
{
    return category && m_categories && m_categories->containsObject(category);
}

DictionaryPtr FilteringArrayController::newObject()
{
    const DateSource clock = m_doc ? m_doc->clock() : DateSource();
    return Record::create(catToAssignToNewObject(), clock);
}

DictionaryPtr FilteringArrayController::catToAssignToNewObject()
{
    if (!m_categories)
        return nullptr;
    // When canRemove is false, neither the chosen record nor the last category is consulted: a
    // default category is added.
    if (m_categories->canRemove()) {
        if (const DictionaryPtr chosen = lastChosenRecord()) {
            const DictionaryPtr selected = Record::category(chosen);
            if (isDocumentCategory(selected))
                return selected;
        }
        if (DictionaryPtr last = m_categories->getLastCategory())
            return last;
    }
    return m_categories->addDefault();
}

DictionaryPtr FilteringArrayController::duplicateRecord(const DictionaryPtr& record)
{
    return Record::duplicate(record, m_doc ? m_doc->clock() : DateSource());
}

DictionaryPtr FilteringArrayController::duplicateSelection()
{
    return duplicateRecord(firstSelectedObject());
}

void FilteringArrayController::addObject(const DictionaryPtr& record)
{
    if (!record)
        return;
    assignCategory(Record::category(record), record);
    ArrayController::addObject(record);
}

void FilteringArrayController::addObjectAfterSelection(const DictionaryPtr& record)
{
    if (!record)
        return;
    assignCategory(Record::category(record), record);
    const qsizetype selected = selectionIndex();
    // Otherwise the record goes right below the selected row: with arranged row 2 selected, it is
    // inserted at arranged index 3.
    if (selected == kNoSelection)
        ArrayController::addObject(record);
    else
        insertObjectAtArrangedObjectIndex(record, selected + 1);
}

void FilteringArrayController::removeObject(const DictionaryPtr& record)
{
    if (!record)
        return;
    // The category's list is updated first, while the controller still shows the record.
    removeRecordFromCategory(record);
    ArrayController::removeObject(record);
}

bool FilteringArrayController::assignCategory(const DictionaryPtr& category,
                                              const DictionaryPtr& record)
{
    if (!record)
        return false;
    // A category the document no longer has must not get the record back.
    DictionaryPtr target = isDocumentCategory(category) ? category : nullptr;
    const DictionaryPtr previous = Record::category(record);
    // Only a record already in the target's list returns early; one that points at the target but
    // is missing from its list is appended again.
    if (previous && previous == target && Category::containsRecord(target, record))
        return false;
    if (previous)
        removeRecordFromCategory(record);
    // Null here for no category or one the document dropped, so the new-record category is used.
    if (!target)
        target = catToAssignToNewObject();
    if (!target)
        return false;
    Record::setCategory(record, target);
    Category::records(target)->append(Value(record));
    Category::updateCount(target);
    if (m_categories) {
        // The new and the previous category are both marked changed, so that both counts shown are
        // refreshed.
        m_categories->objectDidChange(target);
        if (previous && previous != target)
            m_categories->objectDidChange(previous);
    }
    objectDidChange(record);
    return true;
}

bool FilteringArrayController::removeRecordFromCategory(const DictionaryPtr& record)
{
    const DictionaryPtr category = Record::category(record);
    // A category the category controller does not show is left as it is; the result is true either
    // way.
    if (!category || !m_categories || m_categories->arrangedIndexOf(category) < 0)
        return true;
    const ArrayPtr list = category->value(CategoryKey::records).toArray();
    if (!list)
        return true;
    auto& items = list->items();
    // Scans from the end and removes one entry only, the last one that matches.
    for (std::size_t i = items.size(); i-- > 0;) {
        if (items[i].isDictionary() && items[i].toDictionary() == record) {
            list->removeAt(i);
            Category::updateCount(category);
            m_categories->objectDidChange(category);
            break;
        }
    }
    return true;
}

void FilteringArrayController::setCurrentObjectAccordingToCategory(const DictionaryPtr& category)
{
    // Only a selected record is moved.
    const DictionaryPtr record = arrangedObjectAt(selectionIndex());
    if (record)
        assignCategory(category, record);
}

void FilteringArrayController::controlTextDidChange()
{
    // Every field edit marks the document as edited; while it is locked the context ignores the
    // mark.
    if (m_doc)
        m_doc->updateChangeCount(DocumentChangeType::Done);
}
