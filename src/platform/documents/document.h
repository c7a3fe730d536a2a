#pragma once

// A document: the content of one file (or of a new, untitled one) with its window.
//
// Subclasses give the content: readFromData() to take in a file's bytes and
// dataOfType() to give the bytes to write; they may make their own window
// (makeWindow) and add commands (addActionHandler, validateUserInterfaceItem).
//
// The change count tells whether the document has changes that are not in its file:
// updateChangeCount() with Done or Redone adds one, Undone takes one away, Cleared sets
// it to zero (after a save, a revert, or when the content is what the file holds). The
// document is edited while the count is not zero.
//
// Saving writes the whole file anew (ReplacementFile): the bytes (writeContentsOfType) go to a
// temporary file beside it, which replaces the old file only once everything was written. A
// write that fails, or that the document refuses (dataOfType gives nothing), leaves the old
// file as it was and is reported as a failed save; the document stays edited. So is a save for
// which the system would not start a thread, or that ran out of memory. A save that succeeds
// takes the stamp of the file it wrote from the file itself (not from whatever is at the path
// by then), and removes the temporaries that earlier saves of the same file, killed midway,
// left beside it (StaleSaveTemporaries); nothing else beside the file is touched.
//
// Autosave writes an edited document that has a file back into that file (in place),
// autosavingDelay seconds (DocumentController) after its first unsaved change, as long as
// autosavingFileType() names a type. An untitled document is never autosaved, nor one that
// has said it may close while the controller closes all documents (hasAgreedToClose): it
// writes nothing until it closes or the round is cancelled (resumeAutosave).
//
// The document's file is never written over when another program changed it on disk since
// the document last read or wrote it (FileStamp: device, inode, size, modification time).
// A save asks first ("Save Anyway", "Revert", "Cancel"); an autosave writes nothing and asks
// once the application is active and the document can write its edits (a locked document is
// never asked: it is asked once unlocked); any other write over the file fails with
// kFileChangedMessage. A file that is gone is no file changed: writing makes it again.
//
// Closing an edited document first asks whether to save it (a sheet on its window).
// Everything runs on the main thread; a document is deleted (later) when it closes.

#include "platform/documents/file_stamp.h"
#include "platform/ui/commands.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class ByteSink;
class QTimer;
class QUndoStack;
class QWidget;
class CommandSet;
class DocumentController;

// How updateChangeCount() changes the count.
enum class DocumentChangeType {
    Done = 0,
    Undone = 1,
    Cleared = 2,
    Redone = 5,
};

class Document : public QObject, public CommandResponder {
    Q_OBJECT
public:
    explicit Document(QObject* parent = nullptr);
    ~Document() override;

    // --- content, for subclasses ---

    // The bytes of the file to write for `typeName`; nothing refuses the write.
    virtual std::optional<QByteArray> dataOfType(const QString& typeName);
    // Writes the file for `typeName` to `sink`, as saving does: by default the bytes of
    // dataOfType(). A subclass whose files are large may write them in pieces as it makes
    // them instead. False when the document refuses the write or the sink failed.
    virtual bool writeContentsOfType(const QString& typeName, ByteSink& sink);
    // Takes in the bytes of a file; false when they cannot be read. A subclass that has
    // already told the user why calls noteErrorWasPresented() so that no second alert
    // follows.
    virtual bool readFromData(const QByteArray& data, const QString& typeName);
    // Whether a file whose first bytes are `head` may be one of `typeName`; a file that may
    // not is refused as damaged before the rest of it is read. By default any may.
    virtual bool mayBeginFile(QByteArrayView head, const QString& typeName) const;

    // --- window ---

    // Makes the document's window; the default is a DocumentWindow with the menu bar.
    virtual QWidget* makeWindow();
    // Called once the window has been made, before it first shows.
    virtual void windowDidLoad(QWidget* window);
    QWidget* window() const;
    CommandSet* commandSet() const;
    // Makes the window when needed, shows it and brings it to the front.
    void showWindows();

    // --- identity ---

    QString filePath() const { return m_filePath; }
    void setFilePath(const QString& path);
    QString fileType() const { return m_fileType; }
    void setFileType(const QString& typeName) { m_fileType = typeName; }
    QDateTime fileModificationDate() const { return m_fileModificationDate; }
    // The file's name, or "Untitled" ("Untitled 2", ...) for a new document.
    QString displayName() const;
    void setUntitledNumber(int number) { m_untitledNumber = number; }

    // --- change count ---

    virtual void updateChangeCount(DocumentChangeType change);
    bool isDocumentEdited() const { return m_changeCount != 0; }
    int changeCount() const { return m_changeCount; }
    // Whether changes were made since the last save or autosave.
    bool hasUnautosavedChanges() const { return m_unautosaved; }

    QUndoStack* undoManager() const { return m_undoStack; }

    // --- saving ---

    // The type autosave writes; empty means no autosave. The default: fileType().
    virtual QString autosavingFileType() const;
    // Whether the document writes its edits back to its own file (true here).
    virtual bool autosavesInPlace() const { return true; }

    // What a write over the document's own file does when another program changed it.
    enum class Overwrite { OnlyUnchanged, Anyway };
    // Writes the document to `path` as `typeName` (atomically). On success the document
    // takes `path` as its file when `adoptPath` is set, and its change count is cleared.
    // False with a message on failure; the file at `path` is then untouched. Over the
    // document's own file changed on disk it fails with kFileChangedMessage unless
    // `overwrite` is Anyway.
    bool writeToPath(const QString& path, const QString& typeName, bool adoptPath, QString* error = nullptr,
                     Overwrite overwrite = Overwrite::OnlyUnchanged);

    // The save command: to the document's file, or through the save panel when it has
    // none. A failure is shown on the window. False when not saved now (also on cancel, and
    // while the question about a file changed on disk is asked).
    bool saveDocument();
    // The same; `completion` runs once with whether the document was saved, after the
    // question about a file changed on disk when that is asked.
    void saveDocumentThen(std::function<void(bool saved)> completion);
    // The save-as command: always asks for a path.
    bool saveDocumentAs();
    // Autosave in place now, when the document qualifies. True when written.
    bool autosave();
    // Whether an autosave is waiting for its delay.
    bool isAutosaveScheduled() const;
    // Starts the autosave delay when the document is edited and may autosave again (the
    // controller stopped holding its writes); nothing when one is already waiting.
    void resumeAutosave();
    // The autosave's timer, for tests that fire it as if its delay had run out.
    QTimer* autosaveTimer() const { return m_autosaveTimer; }

    // Whether the document's file on disk is no longer the one it last read or wrote. False
    // without a file, and when the file is gone.
    bool fileWasChangedOnDisk() const;
    static const QString kFileChangedMessage;

    // Reads a file into the document (readFromData) and takes it as the document's
    // file. False with a message when it cannot be read; the message is empty when the
    // document has told the user itself. A file larger than kLargestFile is refused before
    // any of it is read, one that does not begin as the type's (mayBeginFile) after its
    // first bytes, and memory that runs out while the file is read or taken in is a
    // failure like any other (nothing is thrown): the document then keeps what it held
    // before where readFromData had not yet changed it.
    bool readFromPath(const QString& path, const QString& typeName, QString* error = nullptr);
    // Larger than any document can be: 2 GiB.
    static constexpr qint64 kLargestFile = qint64(2) * 1024 * 1024 * 1024;

    // Reads the document's file again, dropping the changes made since. False (with
    // the content unchanged) when the file cannot be read.
    virtual bool revertToContentsOfFile(const QString& path, const QString& typeName);
    // The revert command: asks first ("Revert" / "Cancel").
    void revertDocumentToSaved();

    // --- closing ---

    // Decides whether the document may close: at once when it is not edited, else after
    // the save question on its window ("Save", "Cancel", "Don't Save").
    virtual void canCloseDocument(std::function<void(bool shouldClose)> completion);
    // The close command: canCloseDocument, then close.
    void performClose();
    // Closes at once, without questions: the window goes, the controller forgets the
    // document, and the document is deleted later.
    virtual void close();
    bool isClosing() const { return m_closed; }

    // --- commands ---

    CommandResponder* nextResponder() const override;
    bool validateUserInterfaceItem(UserInterfaceItem& item) override;
    // Asks this document's windows to refresh their commands (after a state change).
    void invalidateCommands();

    void noteErrorWasPresented() { m_errorPresented = true; }
    bool takeErrorWasPresented();

    // Shows an alert as a sheet on the window (application-modal without one).
    void presentAlert(const QString& message, const QString& informative,
                      const QStringList& buttons = {}, std::function<void(int code)> completion = {});

    // Whether the application is the active one (questions wait for it); Qt's state here.
    virtual bool isApplicationActive() const;
    // The application became active: a question an autosave left is asked now, unless the
    // document cannot write its edits at the moment (autosavingFileType() names no type, as
    // for a locked document); it then waits for askAboutChangedFileIfNeeded().
    virtual void applicationDidBecomeActive();
    // The question about a file changed on disk, now, when it is worth asking: the document
    // has edits that are not in its file, can write them (autosavingFileType() names a type),
    // and its file was changed by another program. Otherwise nothing. A subclass calls it when
    // its edits become writable again (an unlock).
    void askAboutChangedFileIfNeeded();

    // The controller that holds the document (set when it is added to one).
    DocumentController* controller() const;
    void setController(DocumentController* controller);

signals:
    void changeCountChanged(int count);
    void filePathChanged(const QString& path);
    void saved(const QString& path);
    void autosaved();
    void saveFailed(const QString& message);
    void reverted();
    void closing(Document* document);

private:
    QString m_filePath;
    QString m_fileType;
    QDateTime m_fileModificationDate;
    int m_untitledNumber = 0;
    int m_changeCount = 0;
    bool m_unautosaved = false;
    bool m_closed = false;
    bool m_errorPresented = false;
    bool m_closeQuestionShown = false;
    std::vector<std::function<void(bool)>> m_closeQuestionWaiters; // each asker of the question up
    bool m_changedFileQuestionShown = false;
    bool m_changedFileQuestionWaiting = false; // an autosave found the file changed
    std::optional<FileStamp> m_diskStamp;      // the file as last read or written
    QPointer<QWidget> m_window;
    QPointer<DocumentController> m_controller;
    QPointer<CommandSet> m_commands;
    QUndoStack* m_undoStack = nullptr;
    QTimer* m_autosaveTimer = nullptr;

    void scheduleAutosave();
    bool canAutosave() const;
    void registerStandardHandlers();
    void reportSaveFailure(const QString& message);
    // The question about a file changed on disk; `completion(saved)` runs once.
    void askAboutChangedFile(std::function<void(bool saved)> completion);
    void refreshWindowState();
};
