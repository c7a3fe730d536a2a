/*
 * Connects the tools on the selected record to the document. The constructor builds the hooks that
 * SelectedRecordActions calls back through; each one forwards to the context, the record
 * management or the window's hooks, and does nothing once these are gone or unset. Copy, open and
 * push go straight to the actions. A drop passes hasDropTarget before RecordManagement writes the
 * URL.
 */
#include "document/model/user_data_tools.h"

#include "document/document_commands.h"
#include "document/model/record_management.h"
#include "platform/ui/commands.h"
#include "platform/ui/sheets.h"

#include <QFileInfo>

UserDataTools::UserDataTools(DocumentModelContext* context, RecordManagement* records, QObject* parent)
    : QObject(parent), m_context(context), m_records(records)
{
    // The lambdas capture this. m_context and m_records are QPointers, so each hook checks them
    // before use.
    SelectedRecordActions::Hooks hooks;
    hooks.singleSelectedRecord = [this] { return singleSelectedRecord(); };
    hooks.increaseUsageOfRow = [this] {
        if (m_records)
            m_records->increaseUsageOfRow();
    };
    hooks.showClearPassword = [this] { return m_window.showClearPassword && m_window.showClearPassword(); };
    hooks.secureFieldText = [this](const QString& key) {
        // Without the pane there is no field to read: the record's value is what it would hold.
        if (m_window.secureFieldText)
            return m_window.secureFieldText(key);
        const DictionaryPtr record = singleSelectedRecord();
        return record ? record->value(key).toString() : QString();
    };
    hooks.openHud = [this](const QString& word) {
        if (m_window.openHud)
            m_window.openHud(word);
    };
    hooks.startPullPasswordPhase = [this](const QString& password) {
        if (m_startPullPasswordPhase)
            m_startPullPasswordPhase(password);
    };
    hooks.window = [this]() -> const QObject* { return m_context ? m_context->window() : nullptr; };
    hooks.beginAlertSheet = [this](const AlertRequest& request,
                                   SelectedRecordActions::SheetCompletion completion) {
        if (m_context)
            m_context->beginAlertSheet(request, std::move(completion));
    };
    m_actions = new SelectedRecordActions(std::move(hooks), this);
}

// Built once, on the first call; validateUserInterfaceItem walks it to recognise a copy command.
const QList<std::pair<QString, qint32>>& UserDataTools::copyCommands()
{
    using namespace DocumentCommand;
    using Tag = SelectedRecordActions::Tag;
    static const QList<std::pair<QString, qint32>> commands = {
        {copyCategory, Tag::CategoryTag}, {copyName, Tag::NameTag},         {copyUrl, Tag::UrlTag},
        {copyAccount, Tag::AccountTag},   {copyUserID, Tag::UserIDTag},     {copyPassword, Tag::PasswordTag},
        {copyPin, Tag::PinTag},           {copySecurity, Tag::SecurityTag}, {copyEmail, Tag::EmailTag},
        {copyNote, Tag::NoteTag},
    };
    return commands;
}

// Empty when the context is gone, the document is locked, or the selection is not exactly one row.
// With two rows selected, for example, it is empty, so copy, open and push stay disabled.
DictionaryPtr UserDataTools::singleSelectedRecord() const
{
    if (!m_context || m_context->isLocked())
        return {};
    FilteringArrayController* records = m_context->recordController();
    if (records->selectionIndexes().size() != 1)
        return {};
    return records->lastSelectedObject();
}

bool UserDataTools::hasSelectedRecord() const
{
    return bool(singleSelectedRecord());
}

// Unlike singleSelectedRecord, this tests isDecrypted rather than isLocked, and it accepts several
// selected rows.
bool UserDataTools::hasDropTarget() const
{
    // A drop goes into every selected record, as an edit of the selection does.
    return m_context && m_context->isDecrypted() && m_context->recordController()->hasSelection();
}

void UserDataTools::copyField(qint32 tag)
{
    m_actions->copyField(tag);
}

void UserDataTools::openUrl()
{
    m_actions->openUrl();
}

void UserDataTools::pushAndPull()
{
    m_actions->pushAndPull();
}

// The field already made the copy, so only the usage count and the notice follow; a locked
// document gets neither.
void UserDataTools::textCopiedInClipboard(qint64 tag)
{
    if (!m_context || m_context->isLocked())
        return;
    if (m_records)
        m_records->increaseUsageOfRow();
    m_actions->notifyValueWasCopied(tag);
}

void UserDataTools::showPushAndPullHelp()
{
    if (m_helpSheet.begin)
        m_helpSheet.begin([](int) {});
}

void UserDataTools::closePushAndPullHelp()
{
    // Per the sheet hooks' rule, the end takes effect only while the help sheet is the one shown.
    if (m_helpSheet.end)
        m_helpSheet.end(kSheetClosedReturn);
}

void UserDataTools::dropFilePath(const QString& path)
{
    // Only file drops check existence; a web address is taken as given.
    if (hasDropTarget() && QFileInfo::exists(path))
        setFileToOpen(path);
}

void UserDataTools::dropUrl(const QString& address)
{
    setUrlToOpen(address);
}

void UserDataTools::setFileToOpen(const QString& path)
{
    if (hasDropTarget() && m_records)
        m_records->setSelectedRecordValue(RecordKey::url, QStringLiteral("file://") + path);
}

void UserDataTools::setUrlToOpen(const QString& address)
{
    if (hasDropTarget() && m_records)
        m_records->setSelectedRecordValue(RecordKey::url, address);
}

std::optional<bool> UserDataTools::validateUserInterfaceItem(UserInterfaceItem& item) const
{
    namespace Cmd = DocumentCommand;
    const QString& action = item.action();
    // Enabled exactly when the window has set the help sheet's begin hook.
    if (action == Cmd::showPushAndPullHelp)
        return bool(m_helpSheet.begin);
    if (action == Cmd::openUrl || action == Cmd::pushAndPull)
        return hasSelectedRecord();
    // A linear walk over the copy table; a match follows the same single-selection rule as open
    // and push.
    for (const auto& [command, tag] : copyCommands()) {
        if (action == command)
            return hasSelectedRecord();
    }
    return std::nullopt;
}
