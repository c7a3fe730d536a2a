#pragma once

// The document's import and export part. Importing records from a text file and exporting
// them to one are not built yet; what exists are their enabling rules: import while unlocked,
// export while unlocked with at least one record shown.

#include "document/model/document_model_context.h"

#include <QObject>
#include <QPointer>

#include <optional>

class UserInterfaceItem;

class ImportExport : public QObject {
    Q_OBJECT

public:
    explicit ImportExport(DocumentModelContext* context, QObject* parent = nullptr);

    std::optional<bool> validateUserInterfaceItem(UserInterfaceItem& item) const;

private:
    QPointer<DocumentModelContext> m_context;
};
