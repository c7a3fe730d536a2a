#pragma once

// DocumentExport: a password document's side of an export, over the document's model. It
// starts the document's two export actions with a new manager (MyDataExportManager), which
// replaces the last one (exportMgr), and answers the manager's question whether the
// records may still be exported: only while the document is unlocked.
//
// - exportToTextFile: the records shown in the table (the record controller's arranged
//   objects: filtered and sorted), in that order.
// - exportAllToTextFile: every record of the document, in stored order.
// Both do nothing while the document is locked; the shown-records export also needs at
// least one record shown (the command's enabled rule, canExportShownRecords): a filter
// that shows nothing leaves nothing to export.
//
// The document owns one, made with its model context and its list of ten field
// descriptors for export; the export's sheet and save panel go on the window given.

#include "platform/value/value.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class DocumentModelContext;
class MyDataExportManager;
class QWidget;

class DocumentExport : public QObject {
    Q_OBJECT

public:
    DocumentExport(DocumentModelContext* model, ArrayPtr keyArrayForExport, QObject* parent = nullptr);
    ~DocumentExport() override;

    // `displayName` is the document's name as shown ("Bank.kymo"), for the suggested file name.
    void exportToTextFile(QWidget* window, const QString& displayName);
    void exportAllToTextFile(QWidget* window, const QString& displayName);

    // The commands' enabled rules.
    bool canExportShownRecords() const;
    bool canExportAllRecords() const;

    MyDataExportManager* exportMgr() const { return m_manager.get(); }

private:
    void start(ArrayPtr records, QWidget* window, const QString& displayName);

    QPointer<DocumentModelContext> m_model;
    ArrayPtr m_keyArrayForExport;
    std::unique_ptr<MyDataExportManager> m_manager;
};
