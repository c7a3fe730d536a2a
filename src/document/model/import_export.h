#pragma once

// The document's import and export part: the one home of the document's import from a text
// file and its two exports to one (the records shown in the table, or all records).
//
// It builds the document's two lists of ten field descriptors once ({publicKey, innerKey}:
// Category, Name, Url, Account, User ID, Password, Pin, Security, Email, Note), separate
// lists with equal contents, one for the importer and one for the exporter, and asks the
// installed ImportExportServices factory for the document's services the first time they
// are needed; those keep the last import and export managers.
//
// Commands and their enabled rules:
//   importFromTextFile   while unlocked
//   exportToTextFile     while unlocked and at least one record is shown (what it exports)
//   exportAllToTextFile  while unlocked (it writes every password in clear)
// All three are disabled when no services are installed, and every action does nothing
// while the document is locked, whatever a menu showed. The sheets and panels attach to the
// context's window.

#include "document/model/document_model_context.h"
#include "document/model/import_export_services.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

class CategoryManagement;
class RecordManagement;
class UserInterfaceItem;

class ImportExport : public QObject {
    Q_OBJECT

public:
    ImportExport(DocumentModelContext* context, CategoryManagement* categories, RecordManagement* records,
                 QObject* parent = nullptr);
    ~ImportExport() override;

    // ---- actions
    void importFromTextFile();
    // `displayName`: the document's name as shown, for the export's suggested file name.
    void exportToTextFile(const QString& displayName);
    void exportAllToTextFile(const QString& displayName);

    std::optional<bool> validateUserInterfaceItem(UserInterfaceItem& item) const;

    // ---- state
    const ArrayPtr& myKeyArrayForImport() const { return m_keyArrayForImport; }
    const ArrayPtr& myKeyArrayForExport() const { return m_keyArrayForExport; }
    // The last managers (none before the first import or export).
    QObject* myDataImportManager() const;
    QObject* exportMgr() const;

    // The ten field descriptors, a new list at each call.
    static ArrayPtr fieldDescriptors();

private:
    bool hasServices() const;
    // The document's services, made on first use; none without an installed factory.
    ImportExportServices* services();

    QPointer<DocumentModelContext> m_context;
    QPointer<CategoryManagement> m_categories;
    QPointer<RecordManagement> m_records;
    ArrayPtr m_keyArrayForImport;
    ArrayPtr m_keyArrayForExport;
    std::unique_ptr<ImportExportServices> m_services;
};
