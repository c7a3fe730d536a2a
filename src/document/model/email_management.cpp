/*
 * Wires the e-mail part to the context. List edits go to an EmailListEditing built over the
 * context's e-mail controller and undo stack, whose hooks read the context. The sheet is begun and
 * ended only through hooks the window hands in, and each command checks the lock state first.
 */
#include "document/model/email_management.h"

#include "document/document_commands.h"
#include "document/model/record_management.h"
#include "platform/ui/commands.h"
#include "platform/ui/sheets.h"

EmailManagement::EmailManagement(DocumentModelContext* context, RecordManagement* records, QObject* parent)
    : QObject(parent), m_context(context), m_records(records)
{
    // The hooks hold a guarded pointer: once the context is gone, markEdited does nothing,
    // isEditable is false and now falls back to Date::now.
    QPointer<DocumentModelContext> ctx(context);
    EmailListEditing::Hooks hooks;
    hooks.markEdited = [ctx] {
        if (ctx)
            ctx->updateChangeCount(DocumentChangeType::Done);
    };
    hooks.isEditable = [ctx] { return ctx && ctx->isDecrypted(); };
    hooks.now = [ctx] { return ctx ? ctx->now() : Date::now(); };
    m_editing =
        new EmailListEditing(context->emailController(), context->undoStack(), std::move(hooks), this);
}

ArrayController* EmailManagement::emailController() const
{
    return m_context ? m_context->emailController() : nullptr;
}

void EmailManagement::emailListSheet()
{
    if (!m_context || m_context->isLocked() || !m_sheet.begin)
        return;
    // Nothing happens when it ends.
    m_sheet.begin([](int) {});
}

void EmailManagement::closeEmailListSheet()
{
    // Ends the sheet whatever the lock state, so a sheet begun before locking can still close.
    if (m_sheet.end)
        m_sheet.end(kSheetClosedReturn);
}

void EmailManagement::newEmailInEmailList()
{
    m_editing->newEmailInEmailList();
}

void EmailManagement::deleteEmailInEmailList()
{
    m_editing->deleteEmailInEmailList();
}

void EmailManagement::emailEdited(const DictionaryPtr& entry, const QString& address)
{
    m_editing->emailEdited(entry, address);
}

void EmailManagement::insertEmailFromPopup(const QString& address)
{
    // Needs an unlocked document, a selected record and a live RecordManagement; the record part
    // does the write and the edited mark.
    if (!m_context || m_context->isLocked() || !m_context->recordController()->hasSelection() || !m_records)
        return;
    m_records->setSelectedRecordValue(RecordKey::email, address);
}

QStringList EmailManagement::addresses() const
{
    if (!m_context || m_context->isLocked())
        return {};
    return m_editing->addresses();
}

std::optional<bool> EmailManagement::validateUserInterfaceItem(UserInterfaceItem& item) const
{
    const QString& action = item.action();
    if (action == DocumentCommand::emailListSheet)
        return m_context && m_context->isDecrypted() && bool(m_sheet.begin);
    if (action == DocumentCommand::insertEmailFromPopup)
        return m_context && m_context->isDecrypted();
    // Actions that are not this part's give no answer, so that another part can decide them.
    return std::nullopt;
}
