#include "document/model/user_data_tools.h"

#include "document/document_commands.h"
#include "document/model/record_management.h"
#include "platform/ui/commands.h"

#include <QFileInfo>

UserDataTools::UserDataTools(DocumentModelContext* context, RecordManagement* records, QObject* parent)
    : QObject(parent), m_context(context), m_records(records)
{
}

bool UserDataTools::hasSelectedRecord() const
{
    return m_context && m_context->isDecrypted() && m_context->recordController()->hasSelection();
}

void UserDataTools::dropFilePath(const QString& path)
{
    if (hasSelectedRecord() && QFileInfo::exists(path))
        setFileToOpen(path);
}

void UserDataTools::dropUrl(const QString& address)
{
    setUrlToOpen(address);
}

void UserDataTools::setFileToOpen(const QString& path)
{
    if (hasSelectedRecord() && m_records)
        m_records->setSelectedRecordValue(RecordKey::url, QStringLiteral("file://") + path);
}

void UserDataTools::setUrlToOpen(const QString& address)
{
    if (hasSelectedRecord() && m_records)
        m_records->setSelectedRecordValue(RecordKey::url, address);
}

std::optional<bool> UserDataTools::validateUserInterfaceItem(UserInterfaceItem& item) const
{
    using namespace DocumentCommand;
    static const QStringList withSelection = {copyName, copyUrl,  copyAccount, copyUserID,  copyPassword,
                                              copyPin,  copySecurity, copyEmail, copyNote, copyCategory,
                                              openUrl,  pushAndPull};
    if (withSelection.contains(item.action()))
        return hasSelectedRecord();
    return std::nullopt;
}
