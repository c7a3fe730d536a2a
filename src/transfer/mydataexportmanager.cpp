/*
 * Specialises the generic export manager: the base gets the records, fields and window, the
 * suggested name comes from suggestedFileNameFor, and mayExport asks the stored callback.
 */
#include "transfer/mydataexportmanager.h"

MyDataExportManager::MyDataExportManager(ArrayPtr records, ArrayPtr keyArray, QWidget* window,
                                         const QString& displayName, MayExport mayExport, QObject* parent)
    : QXDataExportManager(std::move(records), std::move(keyArray), window, parent),
      m_mayExport(std::move(mayExport))
{
    setSuggestedFileName(suggestedFileNameFor(displayName));
}

QString MyDataExportManager::suggestedFileNameFor(const QString& displayName)
{
    QString name = displayName;
    const QString extension = QStringLiteral(".kymo");
    // Example: "Bank.kymo" becomes "Bank Export", while "Bank.KYMO" keeps its ending.
    if (name.endsWith(extension, Qt::CaseSensitive))
        name.chop(extension.size());
    return QStringLiteral("%1 Export").arg(name);
}

bool MyDataExportManager::mayExport() const
{
    // An empty callback refuses.
    return m_mayExport && m_mayExport();
}
