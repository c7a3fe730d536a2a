#pragma once

// The document's e-mail list part: the list of addresses (the content's e-mail array) from
// which the user fills a record's e-mail field. The list's sheet is not built yet; what
// exists is choosing an address for the selected record and the enabling rules of the list's
// commands (unlocked documents only).

#include "document/model/document_model_context.h"

#include <QObject>
#include <QPointer>

#include <optional>

class RecordManagement;
class UserInterfaceItem;

class EmailManagement : public QObject {
    Q_OBJECT

public:
    EmailManagement(DocumentModelContext* context, RecordManagement* records, QObject* parent = nullptr);

    // The address becomes the selected record's e-mail; nothing while locked or without a
    // selected record.
    void insertEmailFromPopup(const QString& address);

    std::optional<bool> validateUserInterfaceItem(UserInterfaceItem& item) const;

private:
    QPointer<DocumentModelContext> m_context;
    QPointer<RecordManagement> m_records;
};
