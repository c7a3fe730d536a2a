/*
 * Bundles one document's import and export. The constructor builds both sides from the
 * DocumentSide it is given, and every service call is passed unchanged to the side that handles
 * it. install registers a factory that makes one such bundle for each document that asks.
 */
#include "transfer/document_transfer.h"

#include "transfer/document_export.h"
#include "transfer/document_import.h"
#include "transfer/mydataexportmanager.h"
#include "transfer/mydataimportmanager.h"

DocumentTransfer::DocumentTransfer(const DocumentSide& document)
    : m_import(std::make_unique<DocumentImport>(document.model, document.categories,
                                                document.keyArrayForImport, document.records)),
      m_export(std::make_unique<DocumentExport>(document.model, document.keyArrayForExport))
{
}

DocumentTransfer::~DocumentTransfer() = default;

void DocumentTransfer::install()
{
    // The lambda captures nothing, so each call builds a new, independent DocumentTransfer for the
    // asking document.
    ImportExportServices::setFactory(
        [](const DocumentSide& document) { return std::make_unique<DocumentTransfer>(document); });
}

void DocumentTransfer::importFromTextFile(QWidget* window)
{
    m_import->importFromTextFile(window);
}

void DocumentTransfer::exportToTextFile(QWidget* window, const QString& displayName)
{
    m_export->exportToTextFile(window, displayName);
}

void DocumentTransfer::exportAllToTextFile(QWidget* window, const QString& displayName)
{
    m_export->exportAllToTextFile(window, displayName);
}

QObject* DocumentTransfer::myDataImportManager() const
{
    return m_import->myDataImportManager();
}

QObject* DocumentTransfer::exportMgr() const
{
    return m_export->exportMgr();
}
