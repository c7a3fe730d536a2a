#include "document/model/email_management.h"

#include "document/document_commands.h"
#include "document/model/record_management.h"
#include "platform/ui/commands.h"

EmailManagement::EmailManagement(DocumentModelContext* context, RecordManagement* records, QObject* parent)
    : QObject(parent), m_context(context), m_records(records)
{
}

void EmailManagement::insertEmailFromPopup(const QString& address)
{
    if (!m_context || m_context->isLocked() || !m_context->recordController()->hasSelection() || !m_records)
        return;
    m_records->setSelectedRecordValue(RecordKey::email, address);
}

std::optional<bool> EmailManagement::validateUserInterfaceItem(UserInterfaceItem& item) const
{
    const QString& action = item.action();
    if (action == DocumentCommand::emailListSheet || action == DocumentCommand::insertEmailFromPopup)
        return m_context && m_context->isDecrypted();
    return std::nullopt;
}
