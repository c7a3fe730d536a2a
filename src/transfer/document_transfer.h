#pragma once

// DocumentTransfer: a password document's import and export services (ImportExportServices)
// made of the document's side of an import (DocumentImport) and of an export
// (DocumentExport), over the document's model.
//
// install() makes it the factory every document asks for its services; the application
// calls it once at start-up, before any document is made (the tests' main does the same).
// The import hands its records to the document through DocumentImport (the requester of
// the import manager); each export reads the document's records through DocumentExport.
// Both do nothing while the document is locked.

#include "document/model/import_export_services.h"

#include <memory>

class DocumentExport;
class DocumentImport;

class DocumentTransfer : public ImportExportServices {
public:
    explicit DocumentTransfer(const DocumentSide& document);
    ~DocumentTransfer() override;

    // Installs DocumentTransfer as every document's services.
    static void install();

    void importFromTextFile(QWidget* window) override;
    void exportToTextFile(QWidget* window, const QString& displayName) override;
    void exportAllToTextFile(QWidget* window, const QString& displayName) override;
    QObject* myDataImportManager() const override;
    QObject* exportMgr() const override;

    DocumentImport* documentImport() const { return m_import.get(); }
    DocumentExport* documentExport() const { return m_export.get(); }

private:
    std::unique_ptr<DocumentImport> m_import;
    std::unique_ptr<DocumentExport> m_export;
};
