/*
 * Starts exports of a document's records. Each export builds a new array of the chosen records and
 * passes it to a fresh MyDataExportManager, with the field descriptors and a check on the model.
 * The new manager replaces any earlier one.
 */
#include "transfer/document_export.h"

#include "document/model/document_model_context.h"
#include "transfer/mydataexportmanager.h"

DocumentExport::DocumentExport(DocumentModelContext* model, ArrayPtr keyArrayForExport, QObject* parent)
    : QObject(parent), m_model(model), m_keyArrayForExport(std::move(keyArrayForExport))
{
}

DocumentExport::~DocumentExport() = default;

bool DocumentExport::canExportAllRecords() const
{
    return m_model && m_model->isDecrypted();
}

bool DocumentExport::canExportShownRecords() const
{
    return canExportAllRecords() && m_model->recordController()->arrangedCount() > 0;
}

void DocumentExport::exportToTextFile(QWidget* window, const QString& displayName)
{
    if (!canExportShownRecords())
        return;
    const std::vector<DictionaryPtr>& shown = m_model->recordController()->arrangedObjects();
    // The array is new, so filtering or sorting the table later does not change the records being
    // exported.
    std::vector<Value> records(shown.begin(), shown.end());
    start(Array::create(std::move(records)), window, displayName);
}

void DocumentExport::exportAllToTextFile(QWidget* window, const QString& displayName)
{
    if (!canExportAllRecords())
        return;
    const ArrayPtr& all = m_model->myArray();
    // A document without an array exports an empty one.
    start(all ? all->shallowCopy() : Array::create(), window, displayName);
}

void DocumentExport::start(ArrayPtr records, QWidget* window, const QString& displayName)
{
    // Held as a QPointer, so the check returns false once the model is destroyed, even if the
    // manager is still running.
    QPointer<DocumentModelContext> model = m_model;
    // Assigning the new manager destroys the previous one.
    m_manager = std::make_unique<MyDataExportManager>(std::move(records), m_keyArrayForExport, window, displayName,
                                                      [model] { return model && model->isDecrypted(); });
    m_manager->run();
}
