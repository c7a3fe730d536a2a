#pragma once

// The document's tools on the selected record: copying a field, opening its URL, pushing the
// user ID and pulling the password, and taking a dropped file or web address as its URL.
//
// Copy, open and push are enabled with a selected record; their work lands here with the
// issue that builds them. A drop changes the selected record's URL (a file as a "file://"
// address; a file that does not exist is ignored); nothing happens while locked or without a
// selected record.

#include "document/model/document_model_context.h"

#include <QObject>
#include <QPointer>

#include <optional>

class RecordManagement;
class UserInterfaceItem;

class UserDataTools : public QObject {
    Q_OBJECT

public:
    UserDataTools(DocumentModelContext* context, RecordManagement* records, QObject* parent = nullptr);

    void dropFilePath(const QString& path);
    void dropUrl(const QString& address);
    void setFileToOpen(const QString& path);
    void setUrlToOpen(const QString& address);

    // The copy, open and push commands; nullopt for other commands.
    std::optional<bool> validateUserInterfaceItem(UserInterfaceItem& item) const;

private:
    bool hasSelectedRecord() const;

    QPointer<DocumentModelContext> m_context;
    QPointer<RecordManagement> m_records;
};
