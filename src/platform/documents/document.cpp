/*
 * Carries one open document through its life. A file is read into the subclass through
 * readFromPath, mayBeginFile and readFromData, and written back through writeToPath, a
 * ReplacementFile, a pipelined writer and writeContentsOfType. Changes are counted against the
 * undo stack, and the document autosaves in place after the controller's delay. A FileStamp taken
 * from the descriptor at each read and write is compared with the file on disk, so that another
 * program's version is not written over without asking. Questions are window sheets that answer
 * through completions, so saves and closes take callbacks and check m_closed or a QPointer when
 * the answer comes.
 */
#include "platform/documents/document.h"

#include "platform/defaults/timer_interval.h"
#include "platform/documents/document_controller.h"
#include "platform/documents/document_window.h"
#include "platform/files/byte_sink.h"
#include "platform/files/descriptor_writer.h"
#include "platform/files/pipelined_sink.h"
#include "platform/files/replacement_file.h"
#include "platform/files/stale_save_temporaries.h"
#include "platform/files/whole_file_reader.h"
#include "platform/ui/file_panels.h"
#include "platform/ui/sheets.h"
#include "platform/ui/standard_commands.h"

#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTimer>
#include <QUndoStack>
#include <QWidget>

#include <memory>
#include <new>
#include <system_error>
#include <utility>

namespace {

QString quoted(const QString& name)
{
    return QStringLiteral("\u201C") + name + QStringLiteral("\u201D");
}

// A file that cannot be read as the document's type.
QString damagedFileMessage()
{
    return QStringLiteral("The file is damaged or is not in a format this application can read.");
}

} // namespace

// Used both as writeToPath's error when it refuses to overwrite and as the text of the Save Anyway
// question.
const QString Document::kFileChangedMessage = QStringLiteral(
    "The file for this document has been changed by another application since you opened or saved it.");

// The undo stack and the timer are children of the document. The timer is single-shot, so each
// schedule gives at most one autosave. Becoming the active application is when a changed-file
// question held back by autosave gets asked.
Document::Document(QObject* parent) : QObject(parent)
{
    m_undoStack = new QUndoStack(this);
    m_autosaveTimer = new QTimer(this);
    m_autosaveTimer->setSingleShot(true);
    connect(m_autosaveTimer, &QTimer::timeout, this, [this] { autosave(); });
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                applicationDidBecomeActive();
        });
    registerStandardHandlers();
}

Document::~Document()
{
    // m_closed is set first so that callbacks reached during destruction see a closed document.
    // The QPointer is null once the window is gone, and deleting null does nothing.
    m_closed = true;
    delete m_window.data();
}

// Without an override no bytes exist, so writeContentsOfType fails and writeToPath reports that
// the content could not be prepared.
std::optional<QByteArray> Document::dataOfType(const QString&)
{
    return std::nullopt;
}

bool Document::writeContentsOfType(const QString& typeName, ByteSink& sink)
{
    const std::optional<QByteArray> data = dataOfType(typeName);
    return data && sink.write(data->constData(), std::size_t(data->size()));
}

// Without an override every read fails, and readFromPath calls the file damaged.
bool Document::readFromData(const QByteArray&, const QString&)
{
    return false;
}

QWidget* Document::makeWindow()
{
    return new DocumentWindow(this);
}

void Document::windowDidLoad(QWidget*)
{
}

QWidget* Document::window() const
{
    return m_window.data();
}

CommandSet* Document::commandSet() const
{
    // A DocumentWindow supplies its own commands, and another window may carry a CommandSet as a
    // direct child. Without a window there is nothing to revalidate.
    if (!m_window)
        return nullptr;
    if (auto* documentWindow = qobject_cast<DocumentWindow*>(m_window.data()))
        return documentWindow->commands();
    return m_window->findChild<CommandSet*>(QString(), Qt::FindDirectChildrenOnly);
}

void Document::showWindows()
{
    if (m_closed)
        return;
    // The window is made once, on first showing, and windowDidLoad runs before the title is set. A
    // closed document, or a null result from makeWindow, shows nothing.
    if (!m_window) {
        QWidget* window = makeWindow();
        if (!window)
            return;
        m_window = window;
        windowDidLoad(window);
        refreshWindowState();
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void Document::setFilePath(const QString& path)
{
    // The path is stored absolute so that writeToPath's comparison with the path it writes matches
    // however the caller spelt it. Clearing the stamp makes fileWasChangedOnDisk report no change
    // until the next read or write sets it.
    const QString absolute = path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
    if (absolute == m_filePath)
        return;
    m_filePath = absolute;
    m_diskStamp.reset(); // known again once the new file is read or written
    emit filePathChanged(m_filePath);
    refreshWindowState();
    invalidateCommands();
}

QString Document::displayName() const
{
    if (!m_filePath.isEmpty())
        return QFileInfo(m_filePath).fileName();
    // Untitled number 2 gives "Untitled 2"; 0 or 1 gives "Untitled".
    if (m_untitledNumber > 1)
        return QStringLiteral("Untitled %1").arg(m_untitledNumber);
    return QStringLiteral("Untitled");
}

void Document::updateChangeCount(DocumentChangeType change)
{
    // Done, Done, Undone leaves a count of 1. Cleared, used after a save or revert, zeroes the
    // count and stops a pending autosave instead of scheduling one.
    switch (change) {
    case DocumentChangeType::Done:
    case DocumentChangeType::Redone:
        ++m_changeCount;
        m_unautosaved = true;
        break;
    case DocumentChangeType::Undone:
        --m_changeCount;
        m_unautosaved = true;
        break;
    case DocumentChangeType::Cleared:
        m_changeCount = 0;
        m_unautosaved = false;
        m_autosaveTimer->stop();
        break;
    }
    if (change != DocumentChangeType::Cleared)
        scheduleAutosave();
    emit changeCountChanged(m_changeCount);
    refreshWindowState();
    invalidateCommands();
}

QString Document::autosavingFileType() const
{
    return m_fileType;
}

bool Document::canAutosave() const
{
    // Autosave needs an open document that saves in place, a file to save into, a controller with
    // a positive delay, a known type, and no agreement already given to close this document.
    return !m_closed && autosavesInPlace() && !m_filePath.isEmpty() && m_controller
        && m_controller->autosavingDelay() > 0.0 && !autosavingFileType().isEmpty()
        && !m_controller->hasAgreedToClose(this);
}

void Document::scheduleAutosave()
{
    // A delay of 2.5 starts a 2500 ms timer, and timerIntervalMs clamps a huge delay to 2000000
    // seconds. An edit made while the timer runs returns here.
    if (!isDocumentEdited() || !canAutosave() || m_autosaveTimer->isActive())
        return;
    // Counted from the first change not yet saved; later changes do not push it back.
    m_autosaveTimer->start(timerIntervalMs(m_controller->autosavingDelay()));
}

bool Document::isAutosaveScheduled() const
{
    return m_autosaveTimer->isActive();
}

void Document::resumeAutosave()
{
    scheduleAutosave();
}

bool Document::autosave()
{
    if (!isDocumentEdited() || !canAutosave())
        return false;
    if (fileWasChangedOnDisk()) {
        // Nothing is written over another program's file without the user's word, and the
        // user is asked only when at the application.
        m_changedFileQuestionWaiting = true;
        if (isApplicationActive())
            applicationDidBecomeActive();
        return false;
    }
    QString error;
    // adoptPath is false, but the path is the document's own, so writeToPath still refreshes the
    // stamp, clears the change count and emits saved.
    if (!writeToPath(m_filePath, autosavingFileType(), false, &error)) {
        reportSaveFailure(error);
        return false;
    }
    emit autosaved();
    return true;
}

// Works in this order: refuse an empty path; with OnlyUnchanged, refuse to write over the
// document's own file when it changed on disk; fill a ReplacementFile; commit it; take the stamp
// from its descriptor; then update the document's state only for its own file or an adopted path.
// Every failure returns false, with the message in error when error is given.
bool Document::writeToPath(const QString& path, const QString& typeName, bool adoptPath, QString* error,
                           Overwrite overwrite)
{
    auto fail = [error](const QString& message) {
        if (error)
            *error = message;
        return false;
    };
    if (path.isEmpty())
        return fail(QStringLiteral("No file was given."));
    if (overwrite == Overwrite::OnlyUnchanged && QFileInfo(path).absoluteFilePath() == m_filePath
        && fileWasChangedOnDisk())
        return fail(kFileChangedMessage);
    ReplacementFile file(path, ReplacementFile::Replace::KeepingMode);
    if (!file.open())
        return fail(file.errorString());
    {
        // Through the file's descriptor, so that a failure is told with the system's reason.
        DescriptorWriter writer(file.handle());
        bool written = false;
        // toFile and writer are destroyed at the end of this block, before commit() runs. The &&
        // chain stops at the first step that fails.
        try {
            // The bytes are made on this thread while another writes them out.
            PipelinedSink toFile(writer);
            written = writeContentsOfType(typeName, toFile) && toFile.finish() && writer.finish();
        } catch (const std::bad_alloc&) {
            return fail(
                QStringLiteral("There is not enough memory to prepare the document's content for writing."));
        } catch (const std::system_error& e) {
            // A thread (or what it waits on) the system would not give.
            return fail(QStringLiteral("The system could not start the work of writing the document (%1).")
                            .arg(QString::fromLocal8Bit(e.code().message())));
        }
        if (!written)
            return fail(!writer.errorString().isEmpty()
                            ? writer.errorString()
                            : QStringLiteral("The document's content could not be prepared for writing."));
    }
    if (!file.commit())
        return fail(file.errorString());
    // The file written, as it is now, even should another program put its own at the path
    // meanwhile: that one stays another program's.
    const std::optional<FileStamp> written = FileStamp::ofDescriptor(file.handle());
    // What earlier saves of this file that were killed midway left beside it goes now.
    StaleSaveTemporaries::removeFor(file.targetPath());

    const QString absolute = QFileInfo(path).absoluteFilePath();
    const bool ownFile = absolute == m_filePath;
    // Save and Save As adopt the path and type. A write elsewhere without adopting leaves the
    // document's path, stamp and change count as they were.
    if (adoptPath) {
        setFilePath(absolute);
        m_fileType = typeName;
    }
    // Autosave reaches this point through ownFile, so it clears the edited state just as a save
    // does.
    if (adoptPath || ownFile) {
        m_diskStamp = written;
        m_fileModificationDate = written ? written->modificationTime() : QDateTime();
        updateChangeCount(DocumentChangeType::Cleared);
        emit saved(absolute);
    }
    return true;
}

bool Document::saveDocument()
{
    // Saved now, or not (yet): a question that is asked answers later.
    auto savedNow = std::make_shared<bool>(false);
    // The completion may run now or after a question is answered. The shared flag outlives a late
    // call, but this function returns only what is known now, so a pending question makes it
    // return false.
    saveDocumentThen([savedNow](bool saved) { *savedNow = saved; });
    return *savedNow;
}

void Document::saveDocumentThen(std::function<void(bool)> completion)
{
    if (!completion)
        completion = [](bool) {};
    // An untitled document goes to Save As, and one whose file changed on disk goes to the
    // question; otherwise the file is written over in place.
    if (m_filePath.isEmpty()) {
        completion(saveDocumentAs());
        return;
    }
    if (fileWasChangedOnDisk()) {
        askAboutChangedFile(std::move(completion));
        return;
    }
    QString error;
    if (writeToPath(m_filePath, m_fileType, true, &error)) {
        completion(true);
        return;
    }
    reportSaveFailure(error);
    completion(false);
}

bool Document::fileWasChangedOnDisk() const
{
    // A document never read or written has no stamp and counts as unchanged, and so does a path
    // that yields no stamp now.
    if (m_filePath.isEmpty() || !m_diskStamp)
        return false;
    const std::optional<FileStamp> now = FileStamp::ofPath(m_filePath);
    return now && *now != *m_diskStamp;
}

void Document::askAboutChangedFile(std::function<void(bool)> completion)
{
    if (!completion)
        completion = [](bool) {};
    if (m_changedFileQuestionShown) {
        completion(false); // the question is already on the window
        return;
    }
    m_changedFileQuestionShown = true;
    // Asking now answers a question that autosave held back, so the waiting flag is cleared.
    m_changedFileQuestionWaiting = false;
    QPointer<Document> self(this);
    presentAlert(
        kFileChangedMessage,
        QStringLiteral("Save Anyway replaces the other application's version with this one. Revert drops "
                       "the changes made here and reads the file again."),
        {QStringLiteral("Save Anyway"), QStringLiteral("Revert"), QStringLiteral("Cancel")},
        [self, completion](int code) {
            // A document destroyed or closed while the sheet was up answers no and touches nothing
            // else.
            if (!self || self->m_closed) {
                completion(false);
                return;
            }
            self->m_changedFileQuestionShown = false;
            // The first button writes over the other version with Overwrite::Anyway. The second
            // reads the file again, showing the generic alert only when the read presented none of
            // its own. A revert, like Cancel, answers false, since nothing was saved.
            if (code == kSheetFirstButtonReturn) {
                QString error;
                const bool saved =
                    self->writeToPath(self->m_filePath, self->m_fileType, true, &error, Overwrite::Anyway);
                if (!saved)
                    self->reportSaveFailure(error);
                completion(saved);
                return;
            }
            if (code == kSheetSecondButtonReturn
                && !self->revertToContentsOfFile(self->m_filePath, self->m_fileType)
                && !self->takeErrorWasPresented())
                self->presentAlert(
                    QStringLiteral("The document %1 could not be reverted.").arg(quoted(self->displayName())),
                    QStringLiteral("The file could not be read again."));
            completion(false);
        });
}

bool Document::isApplicationActive() const
{
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

void Document::applicationDidBecomeActive()
{
    // A document that cannot write its edits now (a locked one) is asked once it can.
    if (!m_changedFileQuestionWaiting || m_closed || autosavingFileType().isEmpty())
        return;
    m_changedFileQuestionWaiting = false;
    askAboutChangedFileIfNeeded();
}

void Document::askAboutChangedFileIfNeeded()
{
    // Worth asking: edits that are not in the file, a way to write them, and a file still changed.
    if (!m_closed && isDocumentEdited() && !autosavingFileType().isEmpty() && fileWasChangedOnDisk())
        askAboutChangedFile({});
}

bool Document::saveDocumentAs()
{
    SavePanelOptions options;
    // The panel is offered the type's extension, the current base name or the untitled name, and
    // the file's folder or, for an untitled document, the controller's last folder.
    if (m_controller)
        options.extension = m_controller->extensionForType(m_fileType);
    options.suggestedName = m_filePath.isEmpty() ? displayName() : QFileInfo(m_filePath).completeBaseName();
    options.directory = m_filePath.isEmpty() ? (m_controller ? m_controller->lastDirectory() : QString())
                                             : QFileInfo(m_filePath).absolutePath();
    options.window = m_window.data();
    const QString path = FilePanels::shared()->runSavePanel(options);
    // An empty path means the panel was cancelled; a document closed while the panel was open is
    // not written.
    if (path.isEmpty() || m_closed)
        return false;
    QString error;
    // The panel has asked whether to replace a file that is there.
    if (writeToPath(path, m_fileType, true, &error, Overwrite::Anyway))
        return true;
    reportSaveFailure(error);
    return false;
}

void Document::reportSaveFailure(const QString& message)
{
    emit saveFailed(message);
    presentAlert(QStringLiteral("The document %1 could not be saved.").arg(quoted(displayName())), message);
}

// The default accepts any beginning; an override can refuse a file by its head.
bool Document::mayBeginFile(QByteArrayView, const QString&) const
{
    return true;
}

bool Document::readFromPath(const QString& path, const QString& typeName, QString* error)
{
    // Cleared first so that takeErrorWasPresented below tells only whether this read presented its
    // own alert.
    m_errorPresented = false;
    QString whyNot;
    // The stamp of the file actually read, even should another program replace it meanwhile.
    std::optional<FileStamp> stamp;
    // The arguments give the size limit and its message, a callback that stamps the open
    // descriptor, the head check through mayBeginFile, and the damaged-file message.
    std::optional<QByteArray> data = WholeFileReader::read(
        path, kLargestFile, QStringLiteral("The file is larger than 2 GB, larger than any document can be."),
        &whyNot, [&stamp](int descriptor) { stamp = FileStamp::ofDescriptor(descriptor); },
        [this, &typeName](QByteArrayView head) { return mayBeginFile(head, typeName); }, damagedFileMessage());
    if (!data) {
        if (error)
            *error = whyNot;
        return false;
    }
    bool read = false;
    try {
        read = readFromData(*data, typeName);
    } catch (const std::bad_alloc&) {
        data.reset();
        if (error)
            *error = QStringLiteral("There is not enough memory to open it.");
        return false;
    }
    // The bytes are released before the state changes below, whose signals may start other work.
    data.reset();
    // An empty error tells the caller that an alert was already shown; otherwise the file is
    // called damaged.
    if (!read) {
        if (error)
            *error = takeErrorWasPresented() ? QString() : damagedFileMessage();
        return false;
    }
    // State changes only after a successful read. The descriptor's stamp, or the file's
    // modification time when there is no stamp, becomes the date, and since the file now matches,
    // no changed-file question waits.
    setFilePath(path);
    m_fileType = typeName;
    m_fileModificationDate = stamp ? stamp->modificationTime() : QFileInfo(path).lastModified();
    m_diskStamp = stamp;
    m_changedFileQuestionWaiting = false;
    return true;
}

bool Document::revertToContentsOfFile(const QString& path, const QString& typeName)
{
    // After a successful read the undo history and the change count start over, because the old
    // steps do not apply to the contents just read.
    if (!readFromPath(path, typeName))
        return false;
    m_undoStack->clear();
    updateChangeCount(DocumentChangeType::Cleared);
    emit reverted();
    return true;
}

void Document::revertDocumentToSaved()
{
    if (m_filePath.isEmpty())
        return;
    presentAlert(
        QStringLiteral("Do you want to revert to the most recently saved version of the document %1?")
            .arg(quoted(displayName())),
        QStringLiteral("Your current changes will be lost."), {QStringLiteral("Revert"), QStringLiteral("Cancel")},
        [this](int code) {
            // Only the first button reverts, and a document closed meanwhile is left alone.
            if (code != kSheetFirstButtonReturn || m_closed)
                return;
            if (!revertToContentsOfFile(m_filePath, m_fileType) && !takeErrorWasPresented())
                presentAlert(QStringLiteral("The document %1 could not be reverted.").arg(quoted(displayName())),
                             QStringLiteral("The file could not be read again."));
        });
}

void Document::canCloseDocument(std::function<void(bool)> completion)
{
    // An unedited document closes without asking.
    if (!isDocumentEdited()) {
        completion(true);
        return;
    }
    // The question already on the window answers this request too (a quit while the close
    // box's question is up).
    m_closeQuestionWaiters.push_back(std::move(completion));
    if (m_closeQuestionShown)
        return;
    m_closeQuestionShown = true;
    // A document whose window exists brings it forward so that the sheet is seen.
    if (m_window)
        showWindows();
    QPointer<Document> self(this);
    presentAlert(QStringLiteral("Do you want to save the changes made to the document %1?").arg(quoted(displayName())),
                 QStringLiteral("Your changes will be lost if you don't save them."),
                 {QStringLiteral("Save"), QStringLiteral("Cancel"), QStringLiteral("Don't Save")},
                 [self](int code) {
                     if (!self)
                         return;
                     self->m_closeQuestionShown = false;
                     // std::exchange takes the waiting list and leaves it empty, so a request
                     // arriving while the save runs starts a new question. Save answers with the
                     // save's result, Don't Save (third button) with yes, and Cancel with no;
                     // every waiter gets one answer.
                     const auto answer = [waiters = std::exchange(self->m_closeQuestionWaiters, {})](bool shouldClose) {
                         for (const std::function<void(bool)>& waiter : waiters)
                             waiter(shouldClose);
                     };
                     if (code == kSheetFirstButtonReturn)
                         self->saveDocumentThen(answer);
                     else
                         answer(code == kSheetThirdButtonReturn);
                 });
}

void Document::performClose()
{
    if (m_closed)
        return;
    if (m_window && Sheets::attachedSheet(m_window))
        return; // the window is busy with a sheet
    QPointer<Document> self(this);
    // The document may be gone before the answer comes, hence the QPointer.
    canCloseDocument([self](bool shouldClose) {
        if (shouldClose && self)
            self->close();
    });
}

void Document::close()
{
    // m_closed is set first so that re-entry and pending sheet callbacks find the document closed.
    // closing goes out while the window still exists; the window and the document are then deleted
    // later, once the caller's stack has unwound.
    if (m_closed)
        return;
    m_closed = true;
    m_autosaveTimer->stop();
    emit closing(this);
    if (m_window) {
        if (auto* documentWindow = qobject_cast<DocumentWindow*>(m_window.data()))
            documentWindow->allowClose();
        m_window->hide();
        m_window->deleteLater();
    }
    if (m_controller)
        m_controller->removeDocument(this);
    deleteLater();
}

CommandResponder* Document::nextResponder() const
{
    return nullptr;
}

bool Document::validateUserInterfaceItem(UserInterfaceItem& item)
{
    const QString& action = item.action();
    // Revert needs a file to revert to and edits to drop.
    if (action == StandardCommand::revertDocumentToSaved)
        return !m_filePath.isEmpty() && isDocumentEdited();
    // Undo and Redo name the step they would take ("Undo Add Record").
    if (action == StandardCommand::undo) {
        // An undo step named "Add Record" titles the item "Undo Add Record"; an unnamed step keeps
        // the item's title.
        if (m_undoStack->canUndo() && !m_undoStack->undoText().isEmpty())
            item.setTitle(QStringLiteral("Undo ") + m_undoStack->undoText());
        return m_undoStack->canUndo();
    }
    if (action == StandardCommand::redo) {
        if (m_undoStack->canRedo() && !m_undoStack->redoText().isEmpty())
            item.setTitle(QStringLiteral("Redo ") + m_undoStack->redoText());
        return m_undoStack->canRedo();
    }
    return true;
}

void Document::invalidateCommands()
{
    if (CommandSet* commands = commandSet())
        commands->setNeedsValidation();
}

bool Document::takeErrorWasPresented()
{
    // Read and clear: a second call returns false until the flag is set again.
    const bool presented = m_errorPresented;
    m_errorPresented = false;
    return presented;
}

void Document::presentAlert(const QString& message, const QString& informative, const QStringList& buttons,
                            std::function<void(int)> completion)
{
    AlertRequest request;
    request.messageText = message;
    request.informativeText = informative;
    request.style = AlertRequest::Style::Warning;
    request.buttons = buttons;
    // The alert is a warning sheet on the document's window.
    Sheets::beginAlertSheet(m_window.data(), request, std::move(completion));
}

DocumentController* Document::controller() const
{
    return m_controller.data();
}

void Document::setController(DocumentController* controller)
{
    m_controller = controller;
}

void Document::registerStandardHandlers()
{
    addActionHandler(StandardCommand::saveDocument, [this](QObject*) { saveDocument(); });
    addActionHandler(StandardCommand::saveDocumentAs, [this](QObject*) { saveDocumentAs(); });
    addActionHandler(StandardCommand::revertDocumentToSaved, [this](QObject*) { revertDocumentToSaved(); });
    addActionHandler(StandardCommand::performClose, [this](QObject*) { performClose(); });
    // Each undo or redo step also moves the change count, keeping the edited mark and autosave in
    // step with the stack.
    addActionHandler(StandardCommand::undo, [this](QObject*) {
        if (!m_undoStack->canUndo())
            return;
        m_undoStack->undo();
        updateChangeCount(DocumentChangeType::Undone);
    });
    addActionHandler(StandardCommand::redo, [this](QObject*) {
        if (!m_undoStack->canRedo())
            return;
        m_undoStack->redo();
        updateChangeCount(DocumentChangeType::Redone);
    });
}

void Document::refreshWindowState()
{
    if (!m_window)
        return;
    // Qt shows the modified mark in place of "[*]" when setWindowModified is true.
    m_window->setWindowTitle(displayName() + QStringLiteral("[*]"));
    m_window->setWindowModified(isDocumentEdited());
}
