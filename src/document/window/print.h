#pragma once

// The document's printing part: printing the record table as shown and page setup. The print
// operation is not built yet; what exists are the enabling rules: both commands are disabled
// while the document is locked (otherwise the platform document decides).

#include "document/model/document_model_context.h"

#include <QObject>
#include <QPointer>

#include <optional>

class UserInterfaceItem;

class Print : public QObject {
    Q_OBJECT

public:
    explicit Print(DocumentModelContext* context, QObject* parent = nullptr);

    // False for the print commands while locked; nullopt otherwise (also for the print
    // commands of an unlocked document, which the platform document validates).
    std::optional<bool> validateUserInterfaceItem(UserInterfaceItem& item) const;

private:
    QPointer<DocumentModelContext> m_context;
};
