/*
 * Carries out the copy, open and push actions on the single selected record. A static table gives
 * each tag 0..9 its notice word, its record key (none for the category), whether it is a secret
 * and whether it shows a notice. copyField looks a tag up there, picks the text with valueToCopy
 * and writes it to the pasteboard. Everything the document owns comes through the Hooks, each
 * checked before use.
 */
#include "document/actions/selected_record_actions.h"

#include "platform/defaults/user_defaults.h"
#include "platform/services/pasteboard.h"
#include "toolkit/url/qxurlresolutor.h"

#include <QPointer>

#include <array>

namespace {

const QString kUseHudKey = QStringLiteral("useHudNotifyForCopy");

struct FieldInfo {
    const char* word;
    const QString* key; // null for the category, read through the record's link
    bool secret;
    bool notice;
};

// The rows must follow the Tag enum, since a tag is used directly as the row index: tag 5
// (PasswordTag) reads the password row, a secret with the word "password".
const std::array<FieldInfo, 10>& fields()
{
    static const std::array<FieldInfo, 10> table{{
        {"category", nullptr, false, false},
        {"name", &RecordKey::name, false, true},
        {"url", &RecordKey::url, false, true},
        {"account", &RecordKey::account, false, true},
        {"user id", &RecordKey::userID, false, true},
        {"password", &RecordKey::password, true, true},
        {"pin", &RecordKey::pin, true, true},
        {"security", &RecordKey::security, true, true},
        {"email", &RecordKey::email, false, true},
        {"note", &RecordKey::note, false, false},
    }};
    return table;
}

// The cast makes negative tags huge: -1 becomes 4294967295, which is not below 10, so it is
// rejected together with tags of 10 and above.
bool validTag(qint32 tag)
{
    return static_cast<quint32>(tag) < fields().size();
}

QString stringOf(const DictionaryPtr& record, const QString& key)
{
    return record->value(key).toString();
}

} // namespace

SelectedRecordActions::SelectedRecordActions(Hooks hooks, QObject* parent)
    : QObject(parent), m_hooks(std::move(hooks))
{
}

SelectedRecordActions::~SelectedRecordActions() = default;

QString SelectedRecordActions::copyNoticeWord(qint32 tag)
{
    return validTag(tag) ? QString::fromLatin1(fields()[tag].word) : QString();
}

bool SelectedRecordActions::isBlankUserID(const QString& userID)
{
    return userID.trimmed().isEmpty();
}

AlertRequest SelectedRecordActions::useAccountQuestion()
{
    AlertRequest request;
    request.messageText = QStringLiteral("User ID empty. Do you want to use the User Account field?");
    request.informativeText =
        QStringLiteral("Keymora usually needs to copy from your User ID field the string to use as login");
    request.style = AlertRequest::Style::Warning;
    request.buttons = {QStringLiteral("OK"), QStringLiteral("Cancel")};
    return request;
}

DictionaryPtr SelectedRecordActions::selectedRecord() const
{
    return m_hooks.singleSelectedRecord ? m_hooks.singleSelectedRecord() : DictionaryPtr();
}

void SelectedRecordActions::increaseUsage()
{
    if (m_hooks.increaseUsageOfRow)
        m_hooks.increaseUsageOfRow();
}

QString SelectedRecordActions::valueToCopy(const DictionaryPtr& record, qint32 tag) const
{
    // The tag must already be valid; copyField checks it before calling.
    const FieldInfo& field = fields()[tag];
    if (!field.key)
        return Category::title(Record::category(record));
    // A secret comes from the pane's secure field unless the pane shows secrets in clear or that
    // hook is empty; in those cases the record's stored value is copied.
    if (field.secret && m_hooks.secureFieldText &&
        !(m_hooks.showClearPassword && m_hooks.showClearPassword()))
        return m_hooks.secureFieldText(*field.key);
    return stringOf(record, *field.key);
}

void SelectedRecordActions::copyField(qint32 tag)
{
    if (!validTag(tag))
        return;
    const DictionaryPtr record = selectedRecord();
    if (!record)
        return;
    increaseUsage();
    const FieldInfo& field = fields()[tag];
    Pasteboard::shared()->writeString(valueToCopy(record, tag),
                                      field.secret ? Pasteboard::Content::Secret : Pasteboard::Content::Plain,
                                      m_hooks.window ? m_hooks.window() : nullptr);
    if (field.notice)
        doNotifyValueWasCopied(tag);
}

void SelectedRecordActions::doNotifyValueWasCopied(qint32 tag)
{
    if (!validTag(tag) || !m_hooks.openHud)
        return;
    // The user default is read at each copy, so changing it takes effect on the next one.
    if (!UserDefaults::standard()->boolForKey(kUseHudKey))
        return;
    m_hooks.openHud(copyNoticeWord(tag));
}

void SelectedRecordActions::openUrl()
{
    if (const DictionaryPtr record = selectedRecord())
        openUrlOf(record);
}

void SelectedRecordActions::openUrlOf(const DictionaryPtr& record)
{
    increaseUsage();
    const QString userID = stringOf(record, RecordKey::userID);
    const QString user = isBlankUserID(userID) ? stringOf(record, RecordKey::account) : userID;
    QXUrlResolutor::sharedUrlResolutor()->openUrl(stringOf(record, RecordKey::url), user,
                                                  stringOf(record, RecordKey::password));
}

void SelectedRecordActions::pushWith(const DictionaryPtr& record, qint32 userTag)
{
    // The status item gets the password before the user field is copied and the address opened.
    if (m_hooks.startPullPasswordPhase)
        m_hooks.startPullPasswordPhase(stringOf(record, RecordKey::password));
    copyField(userTag);
    openUrlOf(record);
}

void SelectedRecordActions::pushAndPull()
{
    const DictionaryPtr record = selectedRecord();
    if (!record)
        return;
    // With a user ID present the push goes ahead at once; otherwise the account is used only after
    // the user confirms in a sheet, and without a sheet hook nothing happens.
    if (!isBlankUserID(stringOf(record, RecordKey::userID))) {
        pushWith(record, UserIDTag);
        return;
    }
    if (!m_hooks.beginAlertSheet)
        return;
    // The sheet answers later, so a QPointer guards against this object being gone by then; only
    // the first button continues.
    QPointer<SelectedRecordActions> self(this);
    m_hooks.beginAlertSheet(useAccountQuestion(), [self](int returnCode) {
        if (!self || returnCode != kAlertFirstButtonReturn)
            return;
        // The selection of the moment the question is answered.
        if (const DictionaryPtr chosen = self->selectedRecord())
            self->pushWith(chosen, AccountTag);
    });
}
