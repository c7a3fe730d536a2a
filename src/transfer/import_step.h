#pragma once

// ImportStep: an import into a password document as one step of the document's undo stack
// ("Import"), so that one Edit > Undo takes a whole import back.
//
// - Its first redo (QUndoStack::push) takes the records over (ImportedRecords::takeOver:
//   categories by title, the document marked edited) and notes the categories that the
//   import made.
// - Undo takes every imported record out of the document's records and out of its
//   category's list, and removes the categories the import made once no record uses them.
//   Redo puts them back: the categories first, then the records, each into the category it
//   had (the new-record category when that one is no longer the document's).
// - After each redo the first imported record the table shows (under its sort and filter) is
//   selected and its row scrolled wholly into view (RecordManagement::showSelectedRecord);
//   when the filter shows none of them the selection is left as it was.
// - The import marks the document edited (Done); undo takes that change back (Undone) and
//   redo makes it again (Redone), so that a saved document whose import was undone is no
//   longer edited, and an autosave follows either way.
// - A step that goes away while undone (a lock drops the stack, a new step replaces it)
//   overwrites the texts of its records, which nothing else holds.
// Time is linear in the number of records in each direction.

#include "platform/value/value.h"

#include <QPointer>
#include <QUndoCommand>

#include <vector>

class CategoryManagement;
class DocumentModelContext;
class RecordManagement;

class ImportStep : public QUndoCommand {
public:
    // `recordManagement` shows the imported records; without one they are not selected.
    ImportStep(DocumentModelContext* document, CategoryManagement* categories, ArrayPtr records,
               RecordManagement* recordManagement = nullptr);
    ~ImportStep() override;

    void redo() override;
    void undo() override;

    // The records the step holds, in their order.
    const ArrayPtr& records() const { return m_records; }
    static QString actionName();

private:
    void refresh();
    // Selects and shows the first imported record of the arranged records, if one is shown.
    void showFirstImportedRecord();

    QPointer<DocumentModelContext> m_document;
    QPointer<CategoryManagement> m_categories;
    QPointer<RecordManagement> m_recordManagement;
    ArrayPtr m_records;
    std::vector<DictionaryPtr> m_madeCategories;
    bool m_done = false;
    bool m_takenOver = false;
};
