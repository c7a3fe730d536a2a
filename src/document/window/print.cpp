#include "document/window/print.h"

#include "platform/ui/commands.h"
#include "platform/ui/standard_commands.h"

Print::Print(DocumentModelContext* context, QObject* parent) : QObject(parent), m_context(context) {}

std::optional<bool> Print::validateUserInterfaceItem(UserInterfaceItem& item) const
{
    const QString& action = item.action();
    if (action != StandardCommand::runPageLayout && action != StandardCommand::printDocument)
        return std::nullopt;
    if (!m_context || m_context->isLocked())
        return false;
    return std::nullopt;
}
