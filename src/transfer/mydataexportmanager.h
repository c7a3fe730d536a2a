#pragma once

// The export manager of a password document: the generic manager (QXDataExportManager)
// given the document's records, its export field list and its window, with the file name
// suggested from the document's name and the document's say on whether it may export.
//
// The requester answers mayExport each time the manager is about to go on (before the
// settings sheet, before the save panel, before the write): a document answers "while it
// is unlocked", so that a document locked during the export writes nothing.

#include "transfer/qxdataexportmanager.h"

#include <functional>

class MyDataExportManager : public QXDataExportManager {
    Q_OBJECT

public:
    using MayExport = std::function<bool()>;

    MyDataExportManager(ArrayPtr records, ArrayPtr keyArray, QWidget* window, const QString& displayName,
                        MayExport mayExport, QObject* parent = nullptr);

    // "<name> Export", the name without a final ".kymo" (exact case).
    static QString suggestedFileNameFor(const QString& displayName);

protected:
    bool mayExport() const override;

private:
    MayExport m_mayExport;
};
