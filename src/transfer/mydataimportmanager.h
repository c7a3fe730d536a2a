#pragma once

// MyDataImportManager: the import manager of a password document. It maps destinations to
// record keys (destination 2 is the category, by title, in the transient key categoryNAME;
// 3 to 11 the nine text fields, in the order of the document's field descriptors), builds a
// record per entry from the record template (name "New", empty fields, the two dates,
// usage count 0, empty categoryNAME), fills the destination pop-up from the descriptors,
// offers no "Import All to New Columns", recognises the header names of other password
// managers' exports ("Title", "Username", "Group"...) in "Assign from Field Names", and
// hands the finished records back to its requester (QXImporter::justFinishedImporting) on
// a later pass of the event loop.
//
// The records wait in this manager until the requester takes them
// (takeImportedRecords); they never carry a category link before that.

#include "document/model/record.h"
#include "transfer/qxdataimportmanager.h"

class QWidget;

class MyDataImportManager : public QXDataImportManager {
    Q_OBJECT

public:
    // The number of fixed items at the top of the destination pop-up.
    static constexpr int kFixedDestinationItems = 2;

    // `keyArray`: the document's ten field descriptors for import; `window` is not kept
    // (loadDataForWin names the sheets' window); `requester`: the document.
    MyDataImportManager(ArrayPtr keyArray, QWidget* window, QObject* requester, QObject* parent = nullptr);
    explicit MyDataImportManager(QObject* parent = nullptr);

    // The clock for the records' dates (the system clock when none is set).
    void setClock(DateSource clock) { m_clock = std::move(clock); }

    // The built records that the requester has not taken yet; the manager keeps none after.
    ArrayPtr takeImportedRecords();

    // The key table, indexed by destination.
    static QStringList importFieldKeys();

protected:
    DictionaryPtr createNewObjectToImport() override;
    void preImportSettings() override;
    void didImport() override;
    // The header names of other programs' exports (ImportFieldNames).
    int destinationForHeaderName(const QString& name) const override;

private:
    DateSource m_clock;
};
