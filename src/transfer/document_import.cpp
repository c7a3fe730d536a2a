/*
 * Starts a text-file import for one document and, once the import manager reports its records
 * built, hands them to the document's undo stack as one step. Each importFromTextFile call makes a
 * fresh manager, so justFinishedImporting always takes records from the latest one. If the
 * document was locked in the meantime, the records are wiped instead of pushed.
 */
#include "transfer/document_import.h"

#include "document/model/category_management.h"
#include "document/model/document_content.h"
#include "document/model/document_model_context.h"
#include "document/model/record_management.h"
#include "transfer/import_step.h"
#include "transfer/mydataimportmanager.h"

DocumentImport::DocumentImport(DocumentModelContext* model, CategoryManagement* categories,
                               ArrayPtr keyArrayForImport, RecordManagement* records, QObject* parent)
    : QObject(parent), m_model(model), m_categories(categories), m_records(records),
      m_keyArrayForImport(std::move(keyArrayForImport))
{
}

DocumentImport::~DocumentImport() = default;

void DocumentImport::importFromTextFile(QWidget* window)
{
    if (!canTakeImportedRecords())
        return;
    // Assigning to the unique_ptr destroys any previous manager, so only the newest import can
    // deliver records.
    m_manager = std::make_unique<MyDataImportManager>(m_keyArrayForImport, window, this);
    if (m_model)
        m_manager->setClock(m_model->clock());
    // A document's first line is never taken for field names.
    m_manager->setNotVisibleFirstRecAsNameOption(true);
    m_manager->loadDataForWin(window);
}

bool DocumentImport::canTakeImportedRecords() const
{
    return m_model && !m_model->isLocked();
}

void DocumentImport::justFinishedImporting()
{
    if (!m_model || !m_manager)
        return;
    // The records are taken before the lock check, so that on a locked document they still leave
    // the manager and can be wiped here.
    const ArrayPtr records = m_manager->takeImportedRecords();
    if (m_model->isLocked()) {
        DocumentContent::wipeTexts({records}); // nothing holds them any more
        return;
    }
    // One step of the undo stack: its first redo takes the records over.
    m_model->undoStack()->push(new ImportStep(m_model, m_categories, records, m_records));
}
