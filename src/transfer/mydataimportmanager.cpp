/*
 * Adapts the generic import manager to password records: a fixed table turns destination numbers
 * into record keys, each entry starts as a new Record dated by the manager's clock, and the
 * sheet's pop-ups are rebuilt before it shows.
 */
#include "transfer/mydataimportmanager.h"

#include "document/model/record.h"

#include "transfer/import_field_names.h"
#include "transfer/import_settings_panel.h"
#include "transfer/qximporter.h"

#include <QComboBox>
#include <QPointer>
#include <QTimer>

MyDataImportManager::MyDataImportManager(ArrayPtr keyArray, QWidget*, QObject* requester, QObject* parent)
    : QXDataImportManager(std::move(keyArray), requester, parent)
{
    setImportFieldKeyArray(importFieldKeys());
    // Cascade assignment gives column i destination 2 + i, so column 0 lands on the category key
    // rather than on an empty slot.
    setRowToStartCascadeAssignment(kFixedDestinationItems);
}

MyDataImportManager::MyDataImportManager(QObject* parent) : MyDataImportManager({}, nullptr, nullptr, parent) {}

QStringList MyDataImportManager::importFieldKeys()
{
    // Indexes 0 and 1 are empty keys, so those destinations import nothing and do not count for
    // canImport.
    return {QString(),          QString(),          RecordKey::categoryNAME, RecordKey::name,
            RecordKey::url,     RecordKey::account, RecordKey::userID,       RecordKey::password,
            RecordKey::pin,     RecordKey::security, RecordKey::email,       RecordKey::note};
}

DictionaryPtr MyDataImportManager::createNewObjectToImport()
{
    // A new record as the document makes one, named "New", its category still a title.
    DictionaryPtr record = Record::create(nullptr, m_clock);
    record->insert(RecordKey::name, Value(QStringLiteral("New")));
    record->insert(RecordKey::categoryNAME, Value(QString()));
    return record;
}

void MyDataImportManager::preImportSettings()
{
    QComboBox* popup = popupButtonCell();
    // Clearing back to the fixed items first stops repeated sheets from listing the titles twice;
    // an untitled descriptor shows as "-".
    while (popup->count() > kFixedDestinationItems)
        popup->removeItem(kFixedDestinationItems);
    for (const QString& title : outsideKeyTitles())
        popup->addItem(title.isEmpty() ? QStringLiteral("-") : title);

    QComboBox* tools = toolsPopUpButton();
    while (tools->count() > 6)
        tools->removeItem(6);
    const int allToNew = tools->findText(ImportSettingsPanel::allToNewColumnsToolTitle());
    if (allToNew >= 0)
        tools->removeItem(allToNew);
}

int MyDataImportManager::destinationForHeaderName(const QString& name) const
{
    const QString key = ImportFieldNames::recordKeyFor(name);
    // An unknown header maps to 0, and so does a key absent from the table, whose -1 from indexOf
    // is clamped.
    return key.isEmpty() ? 0 : int(std::max<qsizetype>(0, importFieldKeys().indexOf(key)));
}

ArrayPtr MyDataImportManager::takeImportedRecords()
{
    ArrayPtr records = Array::create();
    // The swap leaves the manager's array empty, so a second call returns an empty array.
    records->items().swap(outsideDataArray()->items());
    return records;
}

void MyDataImportManager::didImport()
{
    // After DoImport has returned and its sheets have closed. The requester is read again
    // when the call runs: one that has gone meanwhile is not called.
    QTimer::singleShot(0, this, [this] {
        if (auto* importer = qobject_cast<QXImporter*>(requester()))
            importer->justFinishedImporting();
    });
}
