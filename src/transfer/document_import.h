#pragma once

// DocumentImport: a password document's side of an import from a text file, over the
// document's model. It starts an import (the document's importFromTextFile action), keeps
// the document's last import manager (myDataImportManager), and answers the manager's
// requester protocol: it can take records while the document is unlocked, and when the
// records are built it takes them over as one step of the document's undo stack
// (ImportStep over ImportedRecords::takeOver: categories by title, categoryNAME removed,
// the document marked edited), so that one Undo takes the import back. Given the document's
// record operations, the step then selects the first imported record the table shows and
// scrolls it into view.
//
// The document owns one, made with its model context, its category operations and its
// list of ten field descriptors for import; the import's sheets go on the window given to
// importFromTextFile. Records reach the document's records only in justFinishedImporting.

#include "transfer/qximporter.h"

#include "platform/value/value.h"

#include <QObject>
#include <QPointer>

#include <memory>

class CategoryManagement;
class DocumentModelContext;
class MyDataImportManager;
class RecordManagement;
class QWidget;

class DocumentImport : public QObject, public QXImporter {
    Q_OBJECT
    Q_INTERFACES(QXImporter)

public:
    DocumentImport(DocumentModelContext* model, CategoryManagement* categories, ArrayPtr keyArrayForImport,
                   RecordManagement* records = nullptr, QObject* parent = nullptr);
    ~DocumentImport() override;

    // Starts an import on `window` with a new manager, which replaces the last one. Nothing
    // while the document is locked.
    void importFromTextFile(QWidget* window);

    MyDataImportManager* myDataImportManager() const { return m_manager.get(); }

    bool canTakeImportedRecords() const override;
    void justFinishedImporting() override;

private:
    QPointer<DocumentModelContext> m_model;
    QPointer<CategoryManagement> m_categories;
    QPointer<RecordManagement> m_records;
    ArrayPtr m_keyArrayForImport;
    std::unique_ptr<MyDataImportManager> m_manager;
};
