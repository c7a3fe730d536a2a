#pragma once

// The document's e-mail list part: the list of addresses (the content's e-mail array, shown
// by the context's e-mail controller) from which the user fills a record's e-mail field.
//
// - emailListSheet() begins the list's sheet on the document window (unlocked documents
//   only); nothing happens when it ends. closeEmailListSheet() ends it with -1000.
// - New and delete in the sheet, and an address edited there, are EmailListEditing's steps:
//   adding and deleting are undoable ("Add Email", "Delete Email") on the document's undo
//   stack; each step, each undo or redo and each changed address marks the document edited.
//   Nothing changes while the document is locked.
// - insertEmailFromPopup(address) makes the address the selected record's e-mail (with
//   the modification date and the edited mark); nothing while locked or without a selected
//   record. addresses() gives the pop-up's items, in the list's order.
//
// The sheet itself is a window part (EmailListSheet) that the window hands in through
// SheetHooks; without it, emailListSheet() does nothing.

#include "document/actions/email_list_editing.h"
#include "document/model/document_model_context.h"
#include "document/model/sheet_hooks.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>

class RecordManagement;
class UserInterfaceItem;

class EmailManagement : public QObject {
    Q_OBJECT

public:
    EmailManagement(DocumentModelContext* context, RecordManagement* records, QObject* parent = nullptr);

    void setEmailListSheetHooks(SheetHooks hooks) { m_sheet = std::move(hooks); }

    // The sheet's commands.
    void emailListSheet();
    void closeEmailListSheet();
    void newEmailInEmailList();
    void deleteEmailInEmailList();
    // The user changed an entry's address in the sheet.
    void emailEdited(const DictionaryPtr& entry, const QString& address);

    EmailListEditing* editing() const { return m_editing; }
    ArrayController* emailController() const;

    // The address becomes the selected record's e-mail; nothing while locked or without a
    // selected record.
    void insertEmailFromPopup(const QString& address);
    // The list's addresses for the record's e-mail pop-up (empty ones left out).
    QStringList addresses() const;

    std::optional<bool> validateUserInterfaceItem(UserInterfaceItem& item) const;

private:
    QPointer<DocumentModelContext> m_context;
    QPointer<RecordManagement> m_records;
    EmailListEditing* m_editing = nullptr;
    SheetHooks m_sheet;
};
