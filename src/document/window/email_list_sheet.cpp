/*
 * Shows the e-mail list as a kept, window-modal sheet. A table model over the e-mail part's array
 * controller lists the entries, a selection binder links that controller's selection with the
 * view's, and the buttons call the e-mail part. The delete button's state follows the controller's
 * selection, reset and removal signals. Before each showing, the binder pushes the controller's
 * state to the view. The window's Undo and Redo shortcuts are copied onto the sheet's own actions,
 * which run the window's command set.
 */
#include "document/window/email_list_sheet.h"

#include "platform/controllers/array_controller_model.h"
#include "platform/documents/document_window.h"
#include "platform/ui/commands.h"
#include "platform/ui/standard_commands.h"

#include "ui_EmailListSheet.h"

#include <QAction>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>

namespace {

// The list's table: an edited address is handed to the e-mail part, which stores it and
// marks the document edited only when it changed.
class EmailListTableModel : public ArrayControllerTableModel {
public:
    // The columns are the address and then the creation date. The constructor's section resize
    // modes rely on this order: section 0 stretches and section 1 fits its contents.
    EmailListTableModel(EmailManagement* management, QObject* parent)
        : ArrayControllerTableModel(
            management->emailController(),
            {{EmailListEntryKey::email, EmailListEntryKey::email, EmailListSheet::tr("Email"), true},
             {EmailListEntryKey::creationDate, EmailListEntryKey::creationDate, EmailListSheet::tr("Created"),
              false}},
            parent),
          m_management(management)
    {}

    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        // Edits are refused for roles other than EditRole, for cells without the editable flag,
        // and once the e-mail part is gone.
        if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable) || !m_management)
            return false;
        const DictionaryPtr entry = objectAt(index);
        if (!entry)
            return false;
        // True is returned once the text has been handed over, even when the address did not
        // change; the e-mail part decides what to do with it.
        m_management->emailEdited(entry, value.toString());
        return true;
    }

private:
    QPointer<EmailManagement> m_management;
};

} // namespace

EmailListSheet::EmailListSheet(EmailManagement* management, QWidget* window)
    : KeptSheet(window), m_management(management), m_ui(std::make_unique<Ui::EmailListSheet>())
{
    m_ui->setupUi(this);

    ArrayController* emails = management->emailController();
    QTableView* table = m_ui->myEmailTableView;
    // The model is parented to the table, so it lives as long as the view does.
    table->setModel(new EmailListTableModel(management, table));
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    // An edit starts on a double click, on the platform's edit key, or on a click in a cell that
    // is already selected.
    table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                           | QAbstractItemView::SelectedClicked);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_binder = new ArrayControllerSelectionBinder(emails, table->selectionModel(), this);

    m_ui->newEmailInEmailListButton->setToolTip(tr("Add an address"));
    m_ui->deleteEmailInEmailListButton->setToolTip(tr("Delete the selected address"));
    // Inside a dialog, QPushButton is auto-default, so Return would press it. Turning that off
    // keeps Return from adding or deleting an entry.
    m_ui->newEmailInEmailListButton->setAutoDefault(false);
    m_ui->deleteEmailInEmailListButton->setAutoDefault(false);
    connect(m_ui->newEmailInEmailListButton, &QPushButton::clicked, this, [this] {
        if (!m_management)
            return;
        m_management->newEmailInEmailList();
        // The new entry is selected: its address is ready to be typed over.
        ArrayController* list = m_management->emailController();
        QTableView* table = m_ui->myEmailTableView;
        // When nothing is selected, the row is out of range, the index is invalid, and no editor
        // opens.
        const QModelIndex index = table->model()->index(int(list->selectionIndex()), 0);
        if (!index.isValid())
            return;
        table->setCurrentIndex(index);
        table->scrollTo(index);
        table->setFocus();
        // The editor opens on the address column, which is column 0.
        table->edit(index);
    });
    connect(m_ui->deleteEmailInEmailListButton, &QPushButton::clicked, this, [this] {
        if (m_management)
            m_management->deleteEmailInEmailList();
    });
    connect(m_ui->closeEmailListSheetButton, &QPushButton::clicked, this, [this] {
        if (m_management)
            m_management->closeEmailListSheet();
    });
    // When the window is not a DocumentWindow, qobject_cast gives null and no keys are forwarded.
    forwardUndoAndRedo(qobject_cast<DocumentWindow*>(window));
    connect(emails, &ArrayController::selectionChanged, this, &EmailListSheet::refreshButtons);
    connect(emails, &ArrayController::arrangedObjectsReset, this, &EmailListSheet::refreshButtons);
    connect(emails, &ArrayController::arrangedObjectsRemoved, this, &EmailListSheet::refreshButtons);
    // The delete button's state is set once now, and after that by the controller's signals above.
    refreshButtons();
}

EmailListSheet::~EmailListSheet() = default;

void EmailListSheet::forwardUndoAndRedo(DocumentWindow* window)
{
    if (!window || !window->commands())
        return;
    for (const QString& name : {StandardCommand::undo, StandardCommand::redo}) {
        auto* key = new QAction(this);
        // The shortcuts are copied once, when the sheet is built, so later changes to the window's
        // keys are not followed.
        key->setShortcuts(window->commands()->action(name)->shortcuts());
        // The sheet is a window of its own, so the window-wide context lets the keys fire while
        // the sheet has focus.
        key->setShortcutContext(Qt::WindowShortcut);
        addAction(key);
        // The command set is captured as a QPointer, so a key pressed after the set is gone does
        // nothing.
        connect(key, &QAction::triggered, this, [commands = QPointer<CommandSet>(window->commands()), name] {
            if (!commands)
                return;
            // As the window's Edit menu would: only when the command is enabled there.
            commands->validate();
            if (commands->action(name)->isEnabled())
                commands->perform(name);
            commands->setNeedsValidation();
        });
    }
}

void EmailListSheet::aboutToBegin()
{
    // The view picks up the controller's selection before the sheet shows, and the delete button
    // follows it.
    m_binder->syncToView();
    refreshButtons();
}

void EmailListSheet::refreshButtons()
{
    ArrayController* emails = m_management ? m_management->emailController() : nullptr;
    // Delete is enabled only while the e-mail part exists and its list has a selection.
    m_ui->deleteEmailInEmailListButton->setEnabled(emails && emails->hasSelection());
}

QTableView* EmailListSheet::emailTable() const
{
    return m_ui->myEmailTableView;
}

QPushButton* EmailListSheet::newButton() const
{
    return m_ui->newEmailInEmailListButton;
}

QPushButton* EmailListSheet::deleteButton() const
{
    return m_ui->deleteEmailInEmailListButton;
}

QPushButton* EmailListSheet::doneButton() const
{
    return m_ui->closeEmailListSheetButton;
}
