#pragma once

// The actions on the selected record that need no window: copy one field to the
// pasteboard, open the record's address with its credentials, and push the record (the
// user ID to the pasteboard, the address opened, the password handed to the status item).
//
// - Every action works on the one selected record; with none or several selected it does
//   nothing at all (no pasteboard write, no usage count, no notice).
// - A copy raises the usage count first (once per selection: the document's
//   RecordManagement decides), then replaces the pasteboard with the field's value as plain
//   text. The password, PIN and security value go as secrets (with the password-manager
//   hint). While the detail pane hides the secrets, what its secure field holds is copied.
// - Every copy but the category's and the note's shows the notice "<word> copied" when the
//   user default `useHudNotifyForCopy` is on.
// - A user ID made only of white space counts as empty, for opening and for pushing alike:
//   opening then passes the account as the user; pushing asks first whether to use the
//   account. A user ID that has other characters is passed as it is, blanks included.
// - The address goes to QXUrlResolutor; whether it opened is not reported.
//
// The document supplies the selection, the usage count, the pane's state, the notice, the
// status item and the sheet through Hooks; a hook left empty is skipped. Main thread only.

#include "document/model/record.h"
#include "platform/ui/alert_presenter.h"

#include <QObject>
#include <QString>

#include <functional>

class SelectedRecordActions : public QObject {
    Q_OBJECT
public:
    // The tags of the copy actions; also the tags of the window's copyable fields.
    enum Tag : qint32 {
        CategoryTag = 0,
        NameTag = 1,
        UrlTag = 2,
        AccountTag = 3,
        UserIDTag = 4,
        PasswordTag = 5,
        PinTag = 6,
        SecurityTag = 7,
        EmailTag = 8,
        NoteTag = 9,
    };

    using SheetCompletion = std::function<void(int returnCode)>;

    struct Hooks {
        // The one selected record; null when none or several are selected.
        std::function<DictionaryPtr()> singleSelectedRecord;
        // The document's RecordManagement::increaseUsageOfRow.
        std::function<void()> increaseUsageOfRow;
        // Whether the detail pane shows the secrets in clear (`showClearPassword`).
        std::function<bool()> showClearPassword;
        // What the pane's secure field for a record key (password, pin, security) holds.
        std::function<QString(const QString& key)> secureFieldText;
        // Shows the copy notice with its word (CopyNoticeWindow::openHud).
        std::function<void(const QString& word)> openHud;
        // Hands a pushed password to the application's status item.
        std::function<void(const QString& password)> startPullPasswordPhase;
        // The document's window, which the copies come from: what they put on the pasteboard
        // is withdrawn when the document locks or closes.
        std::function<const QObject*()> window;
        // Shows an alert as a sheet on the document window; the completion gets its code.
        std::function<void(const AlertRequest& request, SheetCompletion completion)> beginAlertSheet;
    };

    explicit SelectedRecordActions(Hooks hooks, QObject* parent = nullptr);
    ~SelectedRecordActions() override;

    // Copy actions.
    void copyCategory() { copyField(CategoryTag); }
    void copyName() { copyField(NameTag); }
    void copyUrl() { copyField(UrlTag); }
    void copyAccount() { copyField(AccountTag); }
    void copyUserID() { copyField(UserIDTag); }
    void copyPassword() { copyField(PasswordTag); }
    void copyPin() { copyField(PinTag); }
    void copySecurity() { copyField(SecurityTag); }
    void copyEmail() { copyField(EmailTag); }
    void copyNote() { copyField(NoteTag); }
    // The copy action of a tag; nothing for a tag outside 0..9.
    void copyField(qint32 tag);

    // Shows the notice for a tag when `useHudNotifyForCopy` is on and the tag, taken as
    // unsigned, is at most 9.
    void doNotifyValueWasCopied(qint32 tag);
    // A copy made in a copyable field: the notice for the field's tag, truncated to 32 bits.
    void notifyValueWasCopied(qint64 tag) { doNotifyValueWasCopied(static_cast<qint32>(tag)); }

    void openUrl();
    void pushAndPull();

    // The word of the notice for a tag ("password" for PasswordTag); empty outside 0..9.
    static QString copyNoticeWord(qint32 tag);
    // Whether a user ID counts as empty: nothing but white space.
    static bool isBlankUserID(const QString& userID);
    // The question asked when a pushed record has no user ID.
    static AlertRequest useAccountQuestion();

private:
    Hooks m_hooks;

    DictionaryPtr selectedRecord() const;
    QString valueToCopy(const DictionaryPtr& record, qint32 tag) const;
    void increaseUsage();
    void openUrlOf(const DictionaryPtr& record);
    void pushWith(const DictionaryPtr& record, qint32 userTag);
};
