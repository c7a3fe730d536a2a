#include "document/window/mydocument.h"

#include "document/document_commands.h"
#include "document/model/category_management.h"
#include "document/model/document_model_context.h"
#include "document/model/email_management.h"
#include "document/model/import_export.h"
#include "document/model/record_management.h"
#include "document/model/user_data_tools.h"
#include "document/window/decrypt_encrypt.h"
#include "document/window/document_window_parts.h"
#include "document/window/record_detail_pane.h"
#include "document/window/record_filter_controls.h"
#include "document/window/table_layout.h"
#include "document/window/table_management.h"
#include "platform/documents/document_window.h"
#include "platform/services/pasteboard.h"
#include "platform/ui/sheets.h"

#include "ui_MyDocument.h"

#include <QGuiApplication>
#include <QTimer>
#include <QUndoStack>

#include <algorithm>
#include <new>
#include <utility>

const QString MyDocument::kTypeName = QStringLiteral("Keymora Document");
const QString MyDocument::kExtension = QStringLiteral("kymo");

namespace {

std::size_t recordsForBackgroundLock = 4096;

MyDocument::ApplicationHooks& applicationHooks()
{
    static MyDocument::ApplicationHooks hooks;
    return hooks;
}

constexpr int kLockedWidth = TableLayout::kLockedWidth;
constexpr int kLockedHeight = TableLayout::kLockedHeight;

} // namespace

void MyDocument::setApplicationHooks(ApplicationHooks hooks)
{
    applicationHooks() = std::move(hooks);
}

MyDocument::MyDocument(QObject* parent)
    : Document(parent), m_content(new DocumentContent(this)), m_file(std::make_unique<QXCryptoDoc>(m_content))
{
    setFileType(kTypeName);
    // The parts share the document's content, lock state and undo stack through the context.
    m_context = new DocumentModelContext(m_content, undoManager(), this);
    m_records = new RecordManagement(m_context, this);
    m_categories = new CategoryManagement(m_context, m_records, this);
    m_userDataTools = new UserDataTools(m_context, m_records, this);
    m_emails = new EmailManagement(m_context, m_records, this);
    m_importExport = new ImportExport(m_context, m_categories, m_records, this);
    m_decryptEncrypt = new DecryptEncrypt(m_context, this);
    connect(m_context, &DocumentModelContext::changeCountUpdated, this,
            [this](DocumentChangeType change) { updateChangeCount(change); });
    connect(m_content, &DocumentContent::lockChanged, this, &MyDocument::lockStateChanged);
    connect(m_decryptEncrypt, &DecryptEncrypt::closeRequested, this, &MyDocument::close);
    m_userDataTools->setStartPullPasswordPhase([this](const QString& password) {
        if (applicationHooks().startPullPasswordPhase)
            applicationHooks().startPullPasswordPhase(password, window());
    });
    m_file->setLayoutSource([this] { return currentLayout(); });
    registerActions();
    if (applicationHooks().setDocumentIsOpening)
        applicationHooks().setDocumentIsOpening(true);
}

std::size_t MyDocument::setRecordsForBackgroundLock(std::size_t records)
{
    return std::exchange(recordsForBackgroundLock, records);
}

MyDocument::~MyDocument()
{
    // A lock under way ends first: its thread holds the content.
    m_file->finishLock();
    // The window's views show the context's controllers, so the window goes first (a document
    // deleted without a pass of the event loop still has it). Then the undo steps, which hold
    // records, and the context, before the content it shows (children would go in the order
    // they were made).
    if (QWidget* w = window()) {
        if (m_window)
            w->removeEventFilter(m_window.get());
        delete w;
    }
    undoManager()->clear();
    delete m_context;
    m_context = nullptr;
}

// ------------------------------------------------------------------ platform document

// The file codec refuses a locked document (its lock state is the document's) and one that
// was read and may not be written yet.
std::optional<QByteArray> MyDocument::dataOfType(const QString& typeName)
{
    return m_file->dataOfType(typeName);
}

bool MyDocument::writeContentsOfType(const QString& typeName, ByteSink& sink)
{
    Q_UNUSED(typeName);
    // The file is written as it is made.
    return m_file->writeToSink(sink);
}

bool MyDocument::readFromData(const QByteArray& data, const QString& typeName)
{
    // A read that fails changes nothing: a revert of a damaged file leaves the document as it
    // was, edited, unlocked and writable. A lock under way ends first.
    endLock();
    const bool ok = m_file->readFromData(data, typeName);
    if (!ok && m_file->refusedNewerFile())
        noteErrorWasPresented(); // the newer-document alert has been shown
    if (ok) {
        m_requiresMandatoryPassword = false; // an opened file never asks for a new password
        // What was shown before (a revert) is not the file's: forget it until the unlock.
        undoManager()->clear();
        m_file->dropUnlockedContent();
        if (window())
            enterLockedWindow(false);
        // What is shown now is the file: nothing is edited (a revert ends clean).
        m_editedAtLock = false;
        Document::updateChangeCount(DocumentChangeType::Cleared);
    }
    return ok;
}

bool MyDocument::mayBeginFile(QByteArrayView head, const QString&) const
{
    return QXCryptoDoc::mayBeginFile(head);
}

void MyDocument::updateChangeCount(DocumentChangeType change)
{
    // A locked document never becomes edited.
    if (isEncrypted())
        return;
    Document::updateChangeCount(change);
}

QString MyDocument::autosavingFileType() const
{
    if (isEncrypted() || m_content->password().isEmpty())
        return QString();
    return Document::autosavingFileType();
}

void MyDocument::canCloseDocument(std::function<void(bool)> completion)
{
    // Nothing of a locked document can be written, so there is nothing to ask about; an
    // automatic lock that could not save first keeps the document edited and asks.
    if (isEncrypted() && !isDocumentEdited()) {
        completion(true);
        return;
    }
    if (isEncrypted()) {
        // Edits that an automatic lock could not save: a locked document cannot be written,
        // so a Save could never succeed. The user unlocks first, or lets the edits go.
        showWindows();
        presentAlert(QStringLiteral("The document was locked before its changes could be saved."),
              QStringLiteral("A locked document cannot be saved. To keep the changes, unlock the document with its "
                             "master password and save it. Otherwise close it without them."),
              {QStringLiteral("Unlock First"), QStringLiteral("Close Without Saving")},
              [this, completion = std::move(completion)](int code) {
                  if (code == kSheetFirstButtonReturn && m_ui)
                      m_ui->passwordToDecryptField->setFocus();
                  completion(code == kSheetSecondButtonReturn);
              });
        return;
    }
    Document::canCloseDocument(std::move(completion));
}

void MyDocument::close()
{
    if (m_layout)
        m_layout->shrinkToLocked();
    if (m_ui) {
        m_ui->modernToolbar->hide();
        m_ui->passwordToDecryptField->clear();
    }
    if (m_detailPane)
        m_detailPane->clear();
    if (m_searchField)
        m_searchField->clear();
    m_decryptEncrypt->dropTypedPasswords();
    withdrawCopies();
    // Nothing more is shown on a window that is going.
    m_context->setWindow(nullptr);
    Document::close();
}

bool MyDocument::validateUserInterfaceItem(UserInterfaceItem& item)
{
    namespace Cmd = DocumentCommand;
    const QString& action = item.action();
    const bool unlocked = !isEncrypted();

    if (action == Cmd::lockDocument)
        return unlocked && !filePath().isEmpty();
    if (action == Cmd::toggleCollapseExpandMainView || action == Cmd::makeToolbarSearchFieldFirstResponder
        || action == Cmd::switchShowClearPassword)
        return unlocked;
    if (action == Cmd::editContentToggle) {
        item.setChecked(m_context->isEditable());
        return unlocked && !m_content->records()->isEmpty();
    }
    const std::optional<bool> byPart[] = {
        m_records->validateUserInterfaceItem(item),       m_categories->validateUserInterfaceItem(item),
        m_userDataTools->validateUserInterfaceItem(item), m_emails->validateUserInterfaceItem(item),
        m_importExport->validateUserInterfaceItem(item),  m_decryptEncrypt->validateUserInterfaceItem(item),
        m_window ? m_window->validateUserInterfaceItem(item) : std::nullopt,
    };
    for (const std::optional<bool>& enabled : byPart) {
        if (enabled)
            return *enabled;
    }
    if (action == StandardCommand::undo || action == StandardCommand::redo || action == StandardCommand::saveDocument
        || action == StandardCommand::saveDocumentAs || action == StandardCommand::revertDocumentToSaved) {
        if (!unlocked)
            return false;
    }
    return Document::validateUserInterfaceItem(item);
}

void MyDocument::registerActions()
{
    namespace Cmd = DocumentCommand;
    // Every handler checks the lock itself: a menu may be triggered before it is validated.
    const auto unlockedOnly = [this](std::function<void()> work) {
        return [this, work = std::move(work)](QObject*) {
            if (!isEncrypted())
                work();
        };
    };
    addActionHandler(Cmd::lockDocument, [this](QObject*) { this->lockDocument(); });
    addActionHandler(Cmd::documentPassword, [this](QObject*) { m_decryptEncrypt->documentPassword(); });
    addActionHandler(Cmd::addRow, unlockedOnly([this] { m_records->addRow(); }));
    addActionHandler(Cmd::duplicateRow, unlockedOnly([this] { m_records->duplicateRow(); }));
    addActionHandler(Cmd::deleteRow, unlockedOnly([this] { m_records->deleteRow(); }));
    addActionHandler(Cmd::editCategoriesSheet, unlockedOnly([this] { m_categories->editCategoriesSheet(); }));
    addActionHandler(Cmd::editContentToggle, [this](QObject*) { this->editContentToggle(); });
    addActionHandler(Cmd::makeToolbarSearchFieldFirstResponder,
                     [this](QObject*) { this->makeToolbarSearchFieldFirstResponder(); });
    addActionHandler(Cmd::importFromTextFile, unlockedOnly([this] { m_importExport->importFromTextFile(); }));
    addActionHandler(Cmd::exportToTextFile, unlockedOnly([this] { m_importExport->exportToTextFile(displayName()); }));
    addActionHandler(Cmd::exportAllToTextFile,
                     unlockedOnly([this] { m_importExport->exportAllToTextFile(displayName()); }));
    // Record and category edits keep their undo steps on the document's undo stack; each step
    // marks the document edited itself.
    addActionHandler(StandardCommand::undo, unlockedOnly([this] {
                         if (undoManager()->canUndo())
                             undoManager()->undo();
                     }));
    addActionHandler(StandardCommand::redo, unlockedOnly([this] {
                         if (undoManager()->canRedo())
                             undoManager()->redo();
                     }));
    for (const auto& [command, tag] : UserDataTools::copyCommands()) {
        const qint32 t = tag;
        addActionHandler(command, unlockedOnly([this, t] { m_userDataTools->copyField(t); }));
    }
    addActionHandler(Cmd::openUrl, unlockedOnly([this] { m_userDataTools->openUrl(); }));
    addActionHandler(Cmd::pushAndPull, unlockedOnly([this] { m_userDataTools->pushAndPull(); }));
    addActionHandler(Cmd::showPushAndPullHelp, [this](QObject*) { m_userDataTools->showPushAndPullHelp(); });
    addActionHandler(Cmd::emailListSheet, unlockedOnly([this] { m_emails->emailListSheet(); }));
    // The window's commands answer once the window is made.
    for (const DocumentWindowParts::Command& command : DocumentWindowParts::commands()) {
        addActionHandler(command.name, [this, command](QObject*) {
            if (m_window && (!command.unlockedOnly || !isEncrypted()))
                command.run(*m_window);
        });
    }
}

// ------------------------------------------------------------------ window

QWidget* MyDocument::makeWindow()
{
    auto* w = new DocumentWindow(this);
    m_window = std::make_unique<DocumentWindowParts>(
        w, m_context,
        DocumentWindowParts::ModelParts{m_records, m_categories, m_userDataTools, m_emails, m_decryptEncrypt});
    // The parts the reading, locking and unlocking drive.
    m_ui = m_window->ui();
    m_searchField = m_window->toolbarSearchField();
    m_table = m_window->tableManagement();
    m_layout = m_window->tableLayout();
    m_detailPane = m_window->detailPane();
    connect(m_window.get(), &DocumentWindowParts::detailPaneRefreshed, this, &MyDocument::invalidateCommands);
    connect(m_window.get(), &DocumentWindowParts::becameKey, this, &MyDocument::windowDidBecomeKey);
    connect(m_window.get(), &DocumentWindowParts::resizedByUser, this, &MyDocument::windowDidResize);
    connect(m_window.get(), &DocumentWindowParts::passwordSubmitted, this, &MyDocument::submitPasswordToDecrypt);
    return w;
}

void MyDocument::windowDidLoad(QWidget* w)
{
    const ApplicationHooks& hooks = applicationHooks();
    m_window->windowDidLoad(hooks.releaseString ? std::optional<QString>(hooks.releaseString()) : std::nullopt);
    m_window->describeFile(*m_file);

    if (isEncrypted()) {
        enterLockedWindow(true);
    } else {
        m_content->setCreationDate(m_context->now());
        m_ui->modernToolbar->show();
        if (m_context->categoryController()->content()->isEmpty())
            m_context->categoryController()->addDefault();
        m_table->setColumnVisibilityCompactPlusCMA();
        m_layout->expandDetailPaneToMinimum();
        m_categories->synkCategorySubMenu();
        m_layout->placeNew(
            QSize(std::max(w->width(), kLockedWidth + 200), std::max(w->height(), kLockedHeight + 140)));
    }
    showContent();
    m_detailPane->refresh();
    Document::updateChangeCount(DocumentChangeType::Cleared);
}

void MyDocument::enterLockedWindow(bool deferred)
{
    if (!window())
        return;
    // The labels describe the file now read (a revert may read another release).
    m_window->describeFile(*m_file);
    m_ui->modernToolbar->hide();
    showContent();
    m_layout->placeLocked(deferred);
}

void MyDocument::showContent()
{
    if (m_ui)
        m_ui->encryptedTabView->setCurrentWidget(isEncrypted() ? m_ui->lockedPage : m_ui->contentPage);
}

void MyDocument::lockStateChanged()
{
    showContent();
    invalidateCommands();
}

void MyDocument::withdrawCopies()
{
    Pasteboard::shared()->withdraw(window());
    if (applicationHooks().withdrawPushedPassword)
        applicationHooks().withdrawPushedPassword(window());
}

bool MyDocument::isEncrypted() const
{
    return m_content->isLocked();
}

DocumentLayout MyDocument::currentLayout() const
{
    if (!m_layout || !window())
        return m_file->storedLayout();
    return m_layout->currentLayout(m_file->storedLayout(), isEncrypted());
}

void MyDocument::windowDidBecomeKey()
{
    if (!m_ui)
        return;
    if (isEncrypted()) {
        if (m_ui->passwordToDecryptField->text().isEmpty())
            m_ui->passwordToDecryptField->setFocus();
        return;
    }
    if (m_requiresMandatoryPassword && m_content->password().isEmpty())
        QTimer::singleShot(0, this, [this] {
            if (!isClosing())
                m_decryptEncrypt->askMandatoryPasswordToProtectDocument();
        });
    m_requiresMandatoryPassword = false;
}

void MyDocument::windowDidResize()
{
    updateChangeCount(DocumentChangeType::Done);
}

void MyDocument::editContentToggle()
{
    if (isEncrypted())
        return;
    m_context->setEditable(!m_context->isEditable());
}

void MyDocument::makeToolbarSearchFieldFirstResponder()
{
    if (m_searchField && m_searchField->isEnabled() && !isEncrypted())
        m_searchField->setFocus();
}

void MyDocument::alertWhenActive(const QString& message, const QString& informative)
{
    m_alertsWhenActive.append({message, informative});
    if (isApplicationActive())
        applicationDidBecomeActive();
}

bool MyDocument::isApplicationActive() const
{
    const ApplicationHooks& hooks = applicationHooks();
    return hooks.applicationIsActive ? hooks.applicationIsActive() : Document::isApplicationActive();
}

void MyDocument::applicationDidBecomeActive()
{
    if (isClosing() || !window())
        return;
    const QList<std::pair<QString, QString>> alerts = std::exchange(m_alertsWhenActive, {});
    for (const auto& [message, informative] : alerts)
        presentAlert(message, informative, {QStringLiteral("OK")});
    Document::applicationDidBecomeActive();
}

// ------------------------------------------------------------------ unlock

qint32 MyDocument::decryptDone()
{
    m_file->decryptDone(); // creation date, unlocked, writing allowed
    m_categories->synkCategorySubMenu();
    if (!m_ui || !window())
        return 1;
    m_ui->decryptProgressIndicator->hide();
    m_layout->restore(m_file->storedLayout(), m_file->useMyWinRect());
    m_table->orderByColumnWithidentifier(m_table->latestOrderedColumn(), m_table->latestOrderedColumnAscending());
    // Opened or unlocked again alike: the controls show the filter kept through the lock, and
    // the first row of the sorted table is selected and in view.
    m_window->filterControls()->setFilterPredicate();
    m_ui->passwordToDecryptField->clear();
    m_ui->modernToolbar->setVisible(m_file->storedLayout().toolbarVisible);
    if (m_file->storedLayout().toolbarVisible)
        QTimer::singleShot(0, this, [this] { makeToolbarSearchFieldFirstResponder(); });
    m_detailPane->refresh();
    return 1;
}

void MyDocument::submitPasswordToDecrypt(const QString& text)
{
    if (text.isEmpty())
        return;
    endLock();
    if (!isEncrypted())
        return;
    m_decryptEncrypt->setPlainPasswordInserted(text);
    m_content->setPassword(text);
    if (m_ui) {
        m_ui->decryptProgressIndicator->setRange(0, 0);
        m_ui->decryptProgressIndicator->show();
    }
    qint32 status = QXCryptoDoc::kDecriptSuccess;
    try {
        status = m_file->Decript();
    } catch (const std::bad_alloc&) {
        // The document stays locked as it was and can be unlocked again once there is room.
        if (m_ui)
            m_ui->decryptProgressIndicator->hide();
        m_content->setPassword(QString());
        m_decryptEncrypt->dropTypedPasswords();
        presentAlert(
            QStringLiteral("The document could not be unlocked."),
            QStringLiteral("There is not enough memory to decrypt its content. Close other documents or "
                           "programs and try again."),
            {QStringLiteral("OK")});
        return;
    }
    if (status != QXCryptoDoc::kDecriptSuccess) {
        if (m_ui)
            m_ui->decryptProgressIndicator->hide();
        // Once the alert is gone, the wrong text is selected: what is typed next replaces it.
        presentAlert(QStringLiteral("Wrong Password"),
              QStringLiteral("You inserted a wrong password.\nTo access this document you must insert exactly the "
                             "password used to protect it"),
              {QStringLiteral("OK")}, [field = QPointer<QLineEdit>(m_ui ? m_ui->passwordToDecryptField : nullptr)](int) {
                  if (field) {
                      field->setFocus();
                      field->selectAll();
                  }
              });
    } else {
        decryptDone();
        m_decryptEncrypt->dropTypedPasswords();
    }
    updateChangeCount(DocumentChangeType::Cleared);
    if (status == QXCryptoDoc::kDecriptSuccess && m_editedAtLock) {
        // The edits an automatic lock could not save are still not in the file. Where that
        // is because another program changed the file, the question a locked document could
        // not be asked is asked now that its answers can be carried out.
        m_editedAtLock = false;
        updateChangeCount(DocumentChangeType::Done);
        askAboutChangedFileIfNeeded();
    }
}

// ------------------------------------------------------------------ lock

void MyDocument::lockDocument()
{
    if (isEncrypted() || filePath().isEmpty())
        return;
    presentAlert(QStringLiteral("Lock Document back to the crypted state?"),
          QStringLiteral("To browse the document data again you will need to re-insert the master password"),
          {QStringLiteral("OK"), QStringLiteral("Cancel")}, [this](int code) {
              if (code == kSheetFirstButtonReturn)
                  QTimer::singleShot(0, this, [this] { doLockDocument(true); });
          });
}

void MyDocument::lockAutomatically()
{
    if (isEncrypted() || m_content->password().isEmpty() || filePath().isEmpty())
        return;
    // Every sheet goes, the one shown and those waiting, without being accepted: no box may
    // stay on a locked window.
    Sheets::endAllSheets(window(), kSheetClosedReturn);
    QTimer::singleShot(0, this, [this] { doLockDocument(false); });
}

void MyDocument::doLockDocument(bool manual)
{
    if (isEncrypted() || isClosing() || m_content->password().isEmpty())
        return;

    // Edits not yet in the file are written first: a locked document is never written and
    // closes without a question, so they would otherwise be lost.
    bool unsaved = false; // an automatic lock goes on without the save; the user is told
    QString error;
    if (isDocumentEdited() && !filePath().isEmpty()) {
        if (manual) {
            // The lock goes on once the edits are saved; a failure has been shown, and the
            // question about a file changed on disk decides (Revert locks by itself).
            QPointer<MyDocument> self(this);
            saveDocumentThen([self](bool saved) {
                if (saved && self && !self->isDocumentEdited())
                    self->doLockDocument(true);
            });
            return;
        }
        // A file another program changed is not written over: the lock goes on without it.
        if (!writeToPath(filePath(), fileType(), false, &error)) {
            emit saveFailed(error);
            unsaved = true;
        }
    }

    const DocumentLayout atLock = currentLayout();
    m_file->setOSXPlatformDictionary(document_layout::toPlatformDictionary(atLock, false));
    const bool wasEditable = m_context->isEditable();
    m_context->setEditable(false);
    const bool toolbarShown = m_ui && !m_ui->modernToolbar->isHidden();
    const bool inBackground = m_content->records()->size() >= recordsForBackgroundLock;

    // The undo steps let go of the records they hold, and the fields of the texts they show,
    // before the content is taken away to be encrypted, checked and wiped.
    undoManager()->clear();
    if (m_detailPane)
        m_detailPane->clear();
    const bool begun = m_file->beginLock([this] {
        // On the lock's thread: the end of the lock comes on the document's.
        QMetaObject::invokeMethod(this, [this] { endLock(); }, Qt::QueuedConnection);
    });
    if (!begun) {
        m_context->setEditable(wasEditable);
        lockFailed(manual);
        return;
    }
    m_lockUnderWay = LockUnderWay{manual, wasEditable, unsaved ? std::optional<QString>(error) : std::nullopt};
    m_content->setLocked(true);
    m_file->setYouCanSave(false);
    m_decryptEncrypt->dropTypedPasswords();
    withdrawCopies();
    if (m_searchField)
        m_searchField->clear();

    if (m_ui && window()) {
        m_ui->passwordToDecryptField->clear();
        // The unlock brings back the toolbar, the columns, the sort and the custom preset in force
        // now, not those the file was read with (the window's frame and panes are the file's).
        DocumentLayout& kept = m_file->storedLayout();
        kept.toolbarVisible = toolbarShown;
        kept.columnSizes = atLock.columnSizes;
        kept.columnVisibilities = atLock.columnVisibilities;
        kept.latestOrderedColumn = atLock.latestOrderedColumn;
        kept.latestOrderedColumnAscending = atLock.latestOrderedColumnAscending;
        kept.customTableSettings = atLock.customTableSettings;
        m_ui->modernToolbar->hide();
        m_layout->shrinkToLocked();
        m_ui->passwordToDecryptField->setFocus();
    }
    if (m_detailPane)
        m_detailPane->refresh();
    if (!inBackground)
        endLock();
}

void MyDocument::endLock()
{
    if (!m_file->isLocking())
        return;
    const LockUnderWay lock = std::exchange(m_lockUnderWay, LockUnderWay{});
    if (m_file->finishLock()) {
        if (lock.saveError) {
            m_editedAtLock = true;
            alertWhenActive(QStringLiteral("The document was locked before its changes could be saved."),
                            QStringLiteral("%1\n\nThe changes are kept in the locked document only. Unlock it with "
                                           "its master password and save it to keep them.")
                                .arg(*lock.saveError));
        }
        return;
    }
    // The content is back as it was: the document is unlocked again, its window as at the lock.
    decryptDone();
    m_context->setEditable(lock.wasEditable);
    lockFailed(lock.manual);
}

void MyDocument::lockFailed(bool manual)
{
    if (manual)
        presentAlert(QStringLiteral("The document could not be locked."),
                     QStringLiteral("Its content could not be encrypted. Nothing was changed."), {QStringLiteral("OK")});
    else
        alertWhenActive(QStringLiteral("The document could not be locked."),
                        QStringLiteral("It was to be locked automatically, but its content could not be "
                                       "encrypted. It stays unlocked."));
}
