#include "document/model/import_export.h"

#include "document/document_commands.h"
#include "platform/ui/commands.h"

ImportExport::ImportExport(DocumentModelContext* context, QObject* parent) : QObject(parent), m_context(context) {}

std::optional<bool> ImportExport::validateUserInterfaceItem(UserInterfaceItem& item) const
{
    const QString& action = item.action();
    const bool unlocked = m_context && m_context->isDecrypted();
    if (action == DocumentCommand::importFromTextFile)
        return unlocked;
    if (action == DocumentCommand::exportToTextFile)
        return unlocked && m_context->recordController()->arrangedCount() > 0;
    return std::nullopt;
}
