#pragma once

// The document's tools on the selected record: copying a field, opening its URL, pushing the
// user ID and pulling the password, the push-and-pull help, and taking a dropped file or web
// address as its URL.
//
// - Copy, open and push work on the one selected record of an unlocked document
//   (SelectedRecordActions holds the rules); they are enabled exactly then, so that no
//   command is enabled that would do nothing. A copy raises the usage count once per
//   selection, puts the value on the clipboard (secrets with the password-manager hint) and
//   shows the copy notice when `useHudNotifyForCopy` is on. A copy made with a field's own
//   copy button (textCopiedInClipboard) raises the usage count and shows the notice of the
//   button's tag.
// - Pushing hands the password to the application (its status item) through the hook the
//   document sets; a user ID of only white space asks first, on a sheet, whether to use the
//   account.
// - A drop changes the selected record's URL (a file as a "file://" address; a file that
//   does not exist is ignored); nothing happens while locked or without a selected record.
//
// What belongs to the window (the detail pane's secret fields, the notice window, the help
// sheet) comes in through hooks; a hook left empty is skipped.

#include "document/actions/selected_record_actions.h"
#include "document/model/document_model_context.h"
#include "document/model/sheet_hooks.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>
#include <utility>

class RecordManagement;
class UserInterfaceItem;

class UserDataTools : public QObject {
    Q_OBJECT

public:
    UserDataTools(DocumentModelContext* context, RecordManagement* records, QObject* parent = nullptr);

    // What the window gives: whether the detail pane shows the secrets in clear, what its
    // secret field for a record key holds, and the copy notice.
    struct WindowHooks {
        std::function<bool()> showClearPassword;
        std::function<QString(const QString& key)> secureFieldText;
        std::function<void(const QString& word)> openHud;
    };
    void setWindowHooks(WindowHooks hooks) { m_window = std::move(hooks); }
    // Where a pushed password goes (the application's status item).
    void setStartPullPasswordPhase(std::function<void(const QString& password)> hook)
    {
        m_startPullPasswordPhase = std::move(hook);
    }
    void setHelpSheetHooks(SheetHooks hooks) { m_helpSheet = std::move(hooks); }

    // The copy commands with the tag of each ("copyName" 1, ... "copyNote" 9, "copyCategory" 0).
    static const QList<std::pair<QString, qint32>>& copyCommands();
    void copyField(qint32 tag);
    void openUrl();
    void pushAndPull();
    // A field's copy button copied its text; `tag` is the button's.
    void textCopiedInClipboard(qint64 tag);

    // The push-and-pull help sheet; nothing happens when it ends.
    void showPushAndPullHelp();
    void closePushAndPullHelp();

    void dropFilePath(const QString& path);
    void dropUrl(const QString& address);
    void setFileToOpen(const QString& path);
    void setUrlToOpen(const QString& address);

    // The copy, open, push and help commands; nullopt for other commands.
    std::optional<bool> validateUserInterfaceItem(UserInterfaceItem& item) const;

private:
    bool hasSelectedRecord() const;
    bool hasDropTarget() const;
    DictionaryPtr singleSelectedRecord() const;

    QPointer<DocumentModelContext> m_context;
    QPointer<RecordManagement> m_records;
    SelectedRecordActions* m_actions = nullptr;
    WindowHooks m_window;
    std::function<void(const QString&)> m_startPullPasswordPhase;
    SheetHooks m_helpSheet;
};
