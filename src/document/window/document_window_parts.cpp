/*
 * Builds the document window's content from its interface description and makes each window part
 * over it, with the window as the parent of each part. It wires the parts to one another and to
 * the model parts passed in. It watches the window's own events to raise becameKey and
 * resizedByUser, and passes the locked page's password on as passwordSubmitted. The parts are held
 * through QPointer fields, so commands() and most accessors see null once a part is gone. The
 * command table is static and takes the parts object as an argument, so one table serves every
 * window.
 */
#include "document/window/document_window_parts.h"

#include "document/document_commands.h"
#include "document/format/qxcryptodoc.h"
#include "document/model/category_management.h"
#include "document/model/document_model_context.h"
#include "document/model/email_management.h"
#include "document/model/record_management.h"
#include "document/model/user_data_tools.h"
#include "document/window/category_editor_sheet.h"
#include "document/window/decrypt_encrypt.h"
#include "document/window/email_list_sheet.h"
#include "document/window/print.h"
#include "document/window/push_and_pull_help_sheet.h"
#include "document/window/record_category_and_dates.h"
#include "document/window/record_detail_pane.h"
#include "document/window/record_filter_controls.h"
#include "document/window/table_layout.h"
#include "document/window/table_management.h"
#include "document/window/text_view_delegate.h"
#include "platform/ui/window_shortcut_guard.h"
#include "toolkit/fields/secret_field_guard.h"
#include "toolkit/notice/copy_notice_window.h"
#include "toolkit/views/qxdragdropviewurl.h"

#include "ui_MyDocument.h"
#include "ui_ToolbarSearchField.h"

#include <QResizeEvent>

DocumentWindowParts::DocumentWindowParts(QMainWindow* w, DocumentModelContext* context, const ModelParts& model)
    : m_window(w), m_context(context), m_ui(std::make_unique<Ui::MyDocument>())
{
    // setupUi has to come first, because every m_ui widget used below exists only after it; the
    // search field is built from its own description and then added to the toolbar.
    m_ui->setupUi(w);
    m_searchField = new QLineEdit(w);
    Ui::ToolbarSearchField searchUi;
    searchUi.setupUi(m_searchField);
    m_ui->modernToolbar->addWidget(m_searchField);
    // Installing the filter here is what lets eventFilter see the window's activation and resizes.
    // The context gets the window before any part is made, because the parts take the context.
    w->installEventFilter(this);
    m_context->setWindow(w);

    // The table part is made before the layout and the print part, because both of them take it.
    m_table = new TableManagement(m_context, m_ui->myTableView, w);
    m_layout = new TableLayout(w, m_table, m_ui->mainSplitView, m_ui->modernToolbar, w);
    // Whenever the layout places the locked page, the caret goes to the password field so the user
    // can type right away.
    connect(m_layout, &TableLayout::placedLocked, this, [this] { m_ui->passwordToDecryptField->setFocus(); });
    m_detailPane = new RecordDetailPane(m_context, model.records, model.categories, m_ui.get(), w);
    // refreshed is connected twice, and Qt calls the slots in the order they were connected:
    // detailPaneRefreshed goes out first, and the category-and-dates part refreshes after it.
    connect(m_detailPane, &RecordDetailPane::refreshed, this, &DocumentWindowParts::detailPaneRefreshed);
    m_print = new Print(m_context, m_table, w);
    // The filter controls get their widgets as one braced list: the action pop-up, the search
    // field, the info pane, its label, the reset button and the table's viewport.
    m_filter = new RecordFilterControls(m_context, model.categories, model.records,
                                        {m_ui->myActionPopup, m_searchField, m_ui->filterInfoPane,
                                         m_ui->usedFilterDisplayLabel, m_ui->showAllAndResetFilterButton,
                                         m_ui->myTableView->viewport()},
                                        w);
    m_recordInfo = new RecordCategoryAndDates(
        m_context, model.categories,
        {m_ui->detailPaneLayout, m_ui->recordCategoryPopup, m_ui->recordDatesLabel, m_ui->documentCreationDateLabel}, w);
    connect(m_detailPane, &RecordDetailPane::refreshed, m_recordInfo, &RecordCategoryAndDates::refresh);
    // The records part asks for a row to be scrolled into view, and the table does it directly,
    // with no step through the document.
    connect(model.records, &RecordManagement::scrollRowToVisibleRequested, m_table,
            &TableManagement::scrollRowToVisible);
    // A change to the category column repaints the whole viewport rather than single cells.
    connect(model.categories, &CategoryManagement::categoryColumnNeedsDisplay, m_ui->myTableView->viewport(),
            [this] { m_ui->myTableView->viewport()->update(); });
    // The guard's pointer is not kept; nothing here refers to it again.
    new WindowShortcutGuard(w);

    // The e-mail list's sheet and the detail pane's pop-up of its addresses.
    m_detailPane->setEmailManagement(model.emails);
    m_emailListSheet = new EmailListSheet(model.emails, w);
    // The e-mail part shows and ends the sheet only through these hooks, so it never holds the
    // sheet itself.
    model.emails->setEmailListSheetHooks(m_emailListSheet->sheetHooks());
    // This runs after the detail pane has its e-mail part, because the window hooks set there read
    // the detail pane.
    wireCopyAndPush(model);

    // The locked window's password field.
    m_ui->passwordToDecryptField->setEchoMode(QLineEdit::Password);
    SecretFieldGuard::protect(m_ui->passwordToDecryptField);
    // Return in the password field only emits the typed text; the document decides what to do with
    // it.
    connect(m_ui->passwordToDecryptField, &QLineEdit::returnPressed, this,
            [this] { emit passwordSubmitted(m_ui->passwordToDecryptField->text()); });
    // The progress indicator starts hidden.
    m_ui->decryptProgressIndicator->hide();

    // The drop area takes a web address for the selected record.
    connect(m_ui->myDropFileArea, &QXDragDropViewUrl::myUrlPathDroppedChanged, this,
            [this, tools = model.userDataTools](const QString& address) {
                // The user data tools are captured by value when the window is built. While the
                // document is locked, a dropped address goes nowhere.
                if (!m_context->isLocked())
                    tools->dropUrl(address);
            });

    m_categoryEditor = new CategoryEditorSheet(m_context, model.categories, w);
    // As with the e-mail list, the categories part reaches its editor sheet only through the
    // hooks.
    model.categories->setCategorySheetHooks(m_categoryEditor->sheetHooks());
    model.decryptEncrypt->buildSheets(w);
}

// The destructor is defined here, where Ui::MyDocument is a complete type, so that the unique_ptr
// can delete it; the header only forward-declares the type.
DocumentWindowParts::~DocumentWindowParts() = default;

void DocumentWindowParts::wireCopyAndPush(const ModelParts& model)
{
    // Copy, open and push: the notice, the help sheet, the copy buttons of the detail fields,
    // and what the detail pane's secret fields hold.
    QWidget* w = m_window;
    m_copyNotice = new CopyNoticeWindow(w);
    m_pushAndPullHelpSheet = new PushAndPullHelpSheet(w);
    // The user data tools show and end the help sheet through these hooks.
    model.userDataTools->setHelpSheetHooks(m_pushAndPullHelpSheet->sheetHooks());
    m_textViewDelegate = new TextViewDelegate(model.userDataTools, w);
    using Tag = SelectedRecordActions::Tag;
    // Each of the five detail fields is attached with its own tag, so the delegate's copy and open
    // actions know which field they came from.
    m_textViewDelegate->attach(m_ui->nameField, Tag::NameTag);
    m_textViewDelegate->attach(m_ui->urlField, Tag::UrlTag);
    m_textViewDelegate->attach(m_ui->accountField, Tag::AccountTag);
    m_textViewDelegate->attach(m_ui->userIDField, Tag::UserIDTag);
    m_textViewDelegate->attach(m_ui->emailField, Tag::EmailTag);
    // The map is captured by value into a hook below. Its QPointer values make a destroyed field
    // read as null.
    const QHash<QString, QPointer<QLineEdit>> secretFields = {{RecordKey::password, m_ui->passwordField},
                                                              {RecordKey::pin, m_ui->pinField},
                                                              {RecordKey::security, m_ui->securityField}};
    // The three hooks answer, in order: whether passwords show in clear (false once the detail
    // pane is gone), the text of a secret field by its record key, and opening the copy notice
    // with a word.
    model.userDataTools->setWindowHooks({
        [this] { return m_detailPane && m_detailPane->showClearPassword(); },
        [secretFields](const QString& key) {
            // A key that is not in the map yields a null QPointer, so an unknown key answers an
            // empty string, just as a destroyed field does.
            const QPointer<QLineEdit> secret = secretFields.value(key);
            return secret ? secret->text() : QString();
        },
        [this](const QString& word) {
            if (m_copyNotice)
                m_copyNotice->openHud(word);
        },
    });
}

const QList<DocumentWindowParts::Command>& DocumentWindowParts::commands()
{
    // The static local is built once, on the first call, and C++ makes that initialisation
    // thread-safe. Its entries hold no part pointers, only code that runs on the parts object
    // passed in.
    static const QList<Command> table = [] {
        namespace Cmd = DocumentCommand;
        QList<Command> list = {
            {Cmd::switchShowClearPassword, true,
             [](DocumentWindowParts& parts) {
                 if (parts.m_detailPane)
                     parts.m_detailPane->switchShowClearPassword();
             }},
            {Cmd::toggleCollapseExpandMainView, true,
             [](DocumentWindowParts& parts) {
                 if (parts.m_layout)
                     parts.m_layout->toggleCollapseExpandMainView();
             }},
            {StandardCommand::runPageLayout, true,
             [](DocumentWindowParts& parts) {
                 if (parts.m_print)
                     parts.m_print->runPageLayout();
             }},
            {StandardCommand::printDocument, true,
             [](DocumentWindowParts& parts) {
                 if (parts.m_print)
                     parts.m_print->printDocument();
             }},
        };
        // The table part's commands are pointers to its member functions, and each one is wrapped
        // so it does nothing once the table part is gone.
        for (const auto& [command, operation] : TableManagement::commands()) {
            // The binding is copied into a plain local before the lambda captures it, because
            // lambdas can capture structured bindings only from C++20 on.
            const TableManagement::Operation run = operation;
            list.append({command, true, [run](DocumentWindowParts& parts) {
                             if (parts.m_table)
                                 (parts.m_table->*run)();
                         }});
        }
        // The column switches answer also on a locked document.
        for (const auto& [command, identifier] : TableManagement::columnSwitches()) {
            // This is copied for the same capture reason as the table commands above.
            const QString id = identifier;
            list.append({command, false, [id](DocumentWindowParts& parts) {
                             if (parts.m_table)
                                 parts.m_table->switchVisibilityColumnWithIdentifier(id);
                         }});
        }
        return list;
    }();
    return table;
}

void DocumentWindowParts::windowDidLoad(const std::optional<QString>& releaseString)
{
    // The toolbar starts hidden, and the release label is set only when a string is given.
    m_ui->modernToolbar->hide();
    if (releaseString)
        m_ui->appReleaseLabel->setText(*releaseString);
    m_ui->filterInfoPane->hide();
    m_ui->mainSplitView->setChildrenCollapsible(false);
    // setChildrenCollapsible(false) sets every child at once, so it has to come before this call.
    // After both, only the second child of the split view can be collapsed.
    m_ui->mainSplitView->setCollapsible(1, true);
    if (m_window)
        m_window->setMinimumSize(TableLayout::kLockedWidth, TableLayout::kLockedHeight);
}

void DocumentWindowParts::describeFile(const QXCryptoDoc& file)
{
    // The labels come straight from the file's description strings.
    m_ui->docReleaseLabel->setText(file.docReleaseString());
    m_ui->convertFormatLabel->setText(file.convertFormatString());
    m_ui->moreDocDescriptionLabel->setText(file.moreDocDescription());
}

std::optional<bool> DocumentWindowParts::validateUserInterfaceItem(UserInterfaceItem& item) const
{
    if (m_table) {
        // An optional used as a condition tests whether it has a value, so a false answer from the
        // table is returned as well. Only when the table does not know the item at all is the
        // print part asked.
        if (const std::optional<bool> enabled = m_table->validateUserInterfaceItem(item))
            return enabled;
    }
    return m_print ? m_print->validateUserInterfaceItem(item) : std::nullopt;
}

bool DocumentWindowParts::eventFilter(QObject* watched, QEvent* event)
{
    // Only the window's own events are looked at, and every event is passed on to the base, so the
    // filter never swallows one.
    if (watched == m_window) {
        if (event->type() == QEvent::WindowActivate) {
            emit becameKey();
        } else if (event->type() == QEvent::Resize) {
            // Only a resize by the user (a drag, maximising, tiling) edits the document; the
            // program's own geometry changes are known to the layout.
            const auto* resize = static_cast<QResizeEvent*>(event);
            // Four tests must pass: the resize came from the system, the old size is valid, the
            // size changed, and the layout did not ask for this size. On the first showing the old
            // size is (-1, -1) and invalid, so no signal goes out.
            if (m_layout && event->spontaneous() && resize->oldSize().isValid() && resize->oldSize() != resize->size()
                && !m_layout->isOwnResize(resize->size()))
                emit resizedByUser();
        }
    }
    return QObject::eventFilter(watched, event);
}

TableManagement* DocumentWindowParts::tableManagement() const
{
    // The QPointer turns to null once the window has destroyed the part; the same holds for the
    // other part accessors.
    return m_table;
}

TableLayout* DocumentWindowParts::tableLayout() const
{
    return m_layout;
}

RecordDetailPane* DocumentWindowParts::detailPane() const
{
    return m_detailPane;
}

Print* DocumentWindowParts::print() const
{
    return m_print;
}

CopyNoticeWindow* DocumentWindowParts::copyNotice() const
{
    return m_copyNotice;
}

EmailListSheet* DocumentWindowParts::emailListSheet() const
{
    return m_emailListSheet;
}

PushAndPullHelpSheet* DocumentWindowParts::pushAndPullHelpSheet() const
{
    return m_pushAndPullHelpSheet;
}

QLineEdit* DocumentWindowParts::passwordToDecryptField() const
{
    // The widget accessors read m_ui directly. Their results are plain pointers into the window's
    // widget tree, not guarded.
    return m_ui->passwordToDecryptField;
}

QTableView* DocumentWindowParts::myTableView() const
{
    return m_ui->myTableView;
}

QToolBar* DocumentWindowParts::modernToolbar() const
{
    return m_ui->modernToolbar;
}

QLineEdit* DocumentWindowParts::toolbarSearchField() const
{
    return m_searchField;
}

RecordFilterControls* DocumentWindowParts::filterControls() const
{
    return m_filter;
}
