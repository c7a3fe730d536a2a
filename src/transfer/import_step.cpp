/*
 * Makes an import one undoable step. Records and categories are tracked by dictionary pointer
 * identity in hash sets, which keeps every pass linear. The first redo hands the records to
 * ImportedRecords::takeOver and notes which categories appeared. Later redos re-add those
 * categories and relink each record. Undo takes the records out of the document and their
 * categories, then drops the made categories left empty. Each path refreshes the controllers and
 * updates the document's change count.
 */
#include "transfer/import_step.h"

#include "document/model/category_management.h"
#include "document/model/document_content.h"
#include "document/model/document_model_context.h"
#include "document/model/record.h"
#include "document/model/record_management.h"
#include "transfer/imported_records.h"

#include <QCoreApplication>

#include <algorithm>
#include <unordered_set>

namespace {

using Identities = std::unordered_set<const Dictionary*>;

// Identity, not contents: two records with equal values stay distinct, and items that are not
// dictionaries are skipped.
Identities identitiesOf(const Array& array)
{
    Identities set;
    set.reserve(array.size());
    for (const Value& item : array)
        if (const DictionaryPtr object = item.toDictionary())
            set.insert(object.get());
    return set;
}

// Removes from the array every dictionary of the set, keeping the others in their order.
void eraseAll(Array& array, const Identities& set)
{
    std::vector<Value>& items = array.items();
    // Erase-remove keeps the order of the remaining items in one pass.
    items.erase(std::remove_if(items.begin(), items.end(),
                               [&set](const Value& item) {
                                   const DictionaryPtr object = item.toDictionary();
                                   return object && set.count(object.get()) > 0;
                               }),
                items.end());
}

} // namespace

// A null array becomes an empty one, so redo, undo and the destructor never check m_records for
// null.
ImportStep::ImportStep(DocumentModelContext* document, CategoryManagement* categories, ArrayPtr records,
                       RecordManagement* recordManagement)
    : QUndoCommand(actionName()), m_document(document), m_categories(categories),
      m_recordManagement(recordManagement), m_records(records ? std::move(records) : Array::create())
{
}

ImportStep::~ImportStep()
{
    // Undone, the records are held by this step alone.
    if (!m_done && m_takenOver)
        DocumentContent::wipeTexts({m_records});
}

QString ImportStep::actionName()
{
    return QCoreApplication::translate("ImportStep", "Import");
}

void ImportStep::redo()
{
    // m_document is a QPointer and reads null once the document is gone; a locked document is
    // never changed, and m_done stops a second redo in a row.
    if (!m_document || m_done || m_document->isLocked())
        return;
    const ArrayPtr& categoryArray = m_document->myCategoryArray();
    if (!m_takenOver) {
        // Any category present after takeOver but absent from this snapshot was made by the
        // import.
        const Identities before = identitiesOf(*categoryArray);
        ImportedRecords::takeOver(*m_document, m_categories, m_records);
        for (const Value& item : *categoryArray) {
            const DictionaryPtr category = item.toDictionary();
            if (category && before.count(category.get()) == 0)
                m_madeCategories.push_back(category);
        }
        // takeOver has already marked the document Done, rearranged the lists and rebuilt the
        // menu, so the first redo skips refresh and updateChangeCount.
        m_takenOver = true;
        m_done = true;
        showFirstImportedRecord();
        return;
    }

    // The categories go back before the records, so the identity set below contains them and their
    // records rejoin them.
    for (const DictionaryPtr& category : m_madeCategories)
        categoryArray->append(Value(category));
    const Identities categories = identitiesOf(*categoryArray);
    FilteringArrayController* recordController = m_document->recordController();
    Identities touched;
    std::vector<DictionaryPtr> touchedCategories;
    for (const Value& item : *m_records) {
        const DictionaryPtr record = item.toDictionary();
        DictionaryPtr category = Record::category(record);
        // A category no longer in the document (removed after the undo) is replaced by the
        // new-record category; when that is null too, the record is appended with no category
        // link.
        if (!category || categories.count(category.get()) == 0)
            category = recordController->catToAssignToNewObject();
        if (category) {
            Record::setCategory(record, category);
            Category::records(category)->append(Value(record));
            // insert's second is true only the first time, so each category's count is updated
            // once.
            if (touched.insert(category.get()).second)
                touchedCategories.push_back(category);
        }
    }
    for (const DictionaryPtr& category : touchedCategories)
        Category::updateCount(category);
    const ArrayPtr& records = m_document->myArray();
    records->reserve(records->size() + m_records->size());
    for (const Value& item : *m_records)
        records->append(item);
    m_done = true;
    refresh();
    m_document->updateChangeCount(DocumentChangeType::Redone);
    showFirstImportedRecord();
}

void ImportStep::undo()
{
    if (!m_document || !m_done || m_document->isLocked())
        return;
    const Identities imported = identitiesOf(*m_records);
    eraseAll(*m_document->myArray(), imported);

    Identities touched;
    std::vector<DictionaryPtr> touchedCategories;
    for (const Value& item : *m_records) {
        // The records still point at their categories, which tells which category lists to clean;
        // a record with no category is skipped.
        const DictionaryPtr category = Record::category(item.toDictionary());
        if (category && touched.insert(category.get()).second)
            touchedCategories.push_back(category);
    }
    for (const DictionaryPtr& category : touchedCategories) {
        eraseAll(*Category::records(category), imported);
        Category::updateCount(category);
    }
    // The categories the import made go when nothing else came to use them.
    Identities unused;
    // Made categories that other records came to use stay in the document and are dropped from
    // m_madeCategories by erase_if, so a later redo does not append them a second time.
    for (const DictionaryPtr& category : m_madeCategories)
        if (Category::recordCount(category) == 0)
            unused.insert(category.get());
    eraseAll(*m_document->myCategoryArray(), unused);
    std::erase_if(m_madeCategories,
                  [&unused](const DictionaryPtr& category) { return unused.count(category.get()) == 0; });
    m_done = false;
    refresh();
    m_document->updateChangeCount(DocumentChangeType::Undone);
}

void ImportStep::refresh()
{
    // Tells each controller its content changed, so the lists and menus redraw.
    m_document->categoryController()->contentDidChange();
    m_document->categoryArrayCotrollerForMenu()->contentDidChange();
    m_document->recordController()->contentDidChange();
    if (m_categories)
        m_categories->synkCategorySubMenu();
}

void ImportStep::showFirstImportedRecord()
{
    // Without a record manager or with no records nothing is selected.
    if (!m_recordManagement || m_records->isEmpty())
        return;
    // One pass over the arranged records against the set of imported ones.
    const Identities imported = identitiesOf(*m_records);
    FilteringArrayController* recordController = m_document->recordController();
    // arrangedObjects follows the table's sort and filter, so the first hit is the first imported
    // record on screen; with no hit the selection stays as it was.
    const std::vector<DictionaryPtr>& arranged = recordController->arrangedObjects();
    for (std::size_t row = 0; row < arranged.size(); ++row) {
        if (imported.count(arranged[row].get()) > 0) {
            recordController->setSelectionIndex(qsizetype(row));
            m_recordManagement->showSelectedRecord();
            return;
        }
    }
}
