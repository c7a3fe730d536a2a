#pragma once

// The e-mail list's sheet on the document window: the list's entries (address and creation
// date) in a table whose address cells the user edits, "+" for a new entry, "−" for deleting
// the selected one, and Done. It ends with -1000 (its own close) from Done, Escape or the
// window's close button.
//
// Every change goes through EmailManagement: an edited address marks the document edited
// when it changed; new and delete are undoable steps. While it is up, the window's Undo and
// Redo keys work in it as the window's Edit menu does (an address being typed keeps them for
// its own text).

#include "document/model/email_management.h"
#include "document/window/kept_sheet.h"

#include <QPointer>

#include <memory>

class ArrayControllerSelectionBinder;
class DocumentWindow;
class QPushButton;
class QTableView;

namespace Ui {
class EmailListSheet;
}

class EmailListSheet : public KeptSheet {
    Q_OBJECT

public:
    EmailListSheet(EmailManagement* management, QWidget* window);
    ~EmailListSheet() override;

    QTableView* emailTable() const;
    QPushButton* newButton() const;
    QPushButton* deleteButton() const;
    QPushButton* doneButton() const;

protected:
    void aboutToBegin() override;

private:
    void refreshButtons();
    // The window's Undo and Redo, with their keys, as actions of the sheet.
    void forwardUndoAndRedo(DocumentWindow* window);

    QPointer<EmailManagement> m_management;
    std::unique_ptr<Ui::EmailListSheet> m_ui;
    ArrayControllerSelectionBinder* m_binder = nullptr;
};
