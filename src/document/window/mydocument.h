#pragma once

// The password database document with its window.
//
// MyDocument is the platform document (change count, save, close question, autosave) for
// "kymo" files. It holds its content (DocumentContent: records, categories, e-mail list,
// password, lock state) and its file codec (QXCryptoDoc), which it hands the content. Itself it
// reads and saves (a locked document is never written), unlocks from the locked window's
// password field, locks (confirmed or automatic), wires the commands to the parts and
// validates them.
//
// Everything else is a part of its own that reaches the document only through the one
// context (DocumentModelContext):
//   RecordManagement, CategoryManagement, UserDataTools, EmailManagement, ImportExport
//     (document/model/), DecryptEncrypt (the password sheets), and DocumentWindowParts, the
//   window built from its interface description with its parts (TableManagement, TableLayout,
//   RecordDetailPane, Print, the sheets and controls of the window; document/window/).
//
// A lock first saves an edited document in place, then encrypts and checks the content and
// lets go of every plaintext object (records, categories, e-mail list, password, engine, undo
// steps, typed passwords, widget texts); unlocking rebuilds them from the encrypted form.
// The window shows the locked document at once: a large content is encrypted, checked and
// wiped on a thread of its own (QXCryptoDoc::beginLock) while the window stays responsive;
// a small one is waited for at once. Until that work has ended the document is locked and
// holds no encrypted form yet: an unlock, a revert or the document's end wait for it first.
// Should the content not be encrypted, it comes back and the document is unlocked again.
// Every sheet and alert of the window goes through the window's sheet queue (Sheets); the
// automatic lock ends whatever is shown or waiting without accepting it. Deferred steps run on
// a later pass of the event loop.
//
// An automatic lock runs while the user is away: what went wrong with it (the edits could
// not be saved first; the content could not be encrypted, so the document stayed unlocked)
// is told on the window as soon as the application is active again. A document locked with
// edits that are not in its file does not offer a save it cannot do when it is closed: it
// asks the user to unlock it first, or to close it without the edits. Nor is it asked about
// its file changed by another program while locked: that question comes with the unlock,
// when every answer can be carried out.

#include "document/format/qxcryptodoc.h"
#include "platform/documents/document.h"

#include <QLineEdit>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class CategoryManagement;
class DecryptEncrypt;
class DocumentModelContext;
class DocumentWindowParts;
class EmailManagement;
class ImportExport;
class QLineEdit;
class RecordDetailPane;
class RecordManagement;
class TableLayout;
class TableManagement;
class UserDataTools;

namespace Ui {
class MyDocument;
}

class MyDocument : public Document {
    Q_OBJECT
public:
    static const QString kTypeName;
    static const QString kExtension; // "kymo"

    // What the document needs of the application: the start-up action is told a document
    // is opening, the application's release string is shown in the window, a pushed
    // password goes to the application's status item (from the document's window) and is
    // taken back when the document locks or closes, and whether the application is the
    // active one (empty: Qt's application state says).
    struct ApplicationHooks {
        std::function<void(bool)> setDocumentIsOpening;
        std::function<QString()> releaseString;
        std::function<void(const QString& password, const QObject* from)> startPullPasswordPhase;
        std::function<void(const QObject* from)> withdrawPushedPassword;
        std::function<bool()> applicationIsActive;
    };
    static void setApplicationHooks(ApplicationHooks hooks);

    explicit MyDocument(QObject* parent = nullptr);
    ~MyDocument() override;

    // ---- the platform document
    std::optional<QByteArray> dataOfType(const QString& typeName) override;
    bool writeContentsOfType(const QString& typeName, ByteSink& sink) override;
    bool readFromData(const QByteArray& data, const QString& typeName) override;
    bool mayBeginFile(QByteArrayView head, const QString& typeName) const override;
    QWidget* makeWindow() override;
    void windowDidLoad(QWidget* window) override; // windowControllerDidLoadNib
    void updateChangeCount(DocumentChangeType change) override;
    QString autosavingFileType() const override;
    void canCloseDocument(std::function<void(bool shouldClose)> completion) override;
    void close() override;
    bool validateUserInterfaceItem(UserInterfaceItem& item) override;

    // ---- content and file
    DocumentContent* content() const { return m_content; }
    QXCryptoDoc* file() const { return m_file.get(); }
    // Locked: the content is only in its encrypted form.
    bool isEncrypted() const;

    // ---- unlocking
    // The locked window's password field was confirmed with `text`.
    void submitPasswordToDecrypt(const QString& text);
    // The unlocked state with its window: the stored layout applied, the toolbar as stored.
    qint32 decryptDone();

    // ---- locking
    // Asks for confirmation, then locks.
    void lockDocument();
    // Locks a document that qualifies (unlocked, with a password and a file), first ending
    // every sheet shown or waiting on its window without accepting it.
    void lockAutomatically();
    // The lock itself. `manual` tells whether a failed save stops it.
    void doLockDocument(bool manual = true);
    // Whether a lock's encryption is still under way (the document shows as locked).
    bool isLockUnderWay() const { return m_file->isLocking(); }
    // Documents with at least this many records are encrypted on a thread of their own at a
    // lock; smaller ones are waited for at once. Gives back the value before (tests set 0).
    static std::size_t setRecordsForBackgroundLock(std::size_t records);
    // The application became active: what an automatic lock left to tell is shown now, and
    // the question an autosave left.
    void applicationDidBecomeActive() override;
    bool isApplicationActive() const override;

    // ---- window life
    // The window became the active window.
    void windowDidBecomeKey();
    // The window was resized by the user.
    void windowDidResize();
    void editContentToggle();
    void makeToolbarSearchFieldFirstResponder();
    bool requiresMandatoryPassword() const { return m_requiresMandatoryPassword; }
    // The page the window shows: 1 the locked page, 0 the content.
    int getEncryptedTabIndex() const { return isEncrypted() ? 1 : 0; }

    // ---- the parts, for the window and tests
    DocumentModelContext* context() const { return m_context; }
    RecordManagement* recordManagement() const { return m_records; }
    CategoryManagement* categoryManagement() const { return m_categories; }
    UserDataTools* userDataTools() const { return m_userDataTools; }
    EmailManagement* emailManagement() const { return m_emails; }
    ImportExport* importExport() const { return m_importExport; }
    DecryptEncrypt* decryptEncrypt() const { return m_decryptEncrypt; }
    // The window and its parts: none before the window is made.
    DocumentWindowParts* windowParts() const { return m_window.get(); }
    // The layout of the window now, as a file stores it.
    DocumentLayout currentLayout() const;

private:
    void registerActions();
    void lockStateChanged();
    void enterLockedWindow(bool deferred);
    void showContent();
    // At lock and close: what the window put on the pasteboard and is still there goes, and
    // the password it pushed.
    void withdrawCopies();
    // An alert on the window now when the application is active, else once it becomes so.
    void alertWhenActive(const QString& message, const QString& informative);
    // Ends a lock whose encryption was under way: the encrypted form is held, or, should it
    // have failed, the content is back and the window unlocked again, with the failure told.
    void endLock();
    void lockFailed(bool manual);

    DocumentContent* m_content;
    std::unique_ptr<QXCryptoDoc> m_file;
    DocumentModelContext* m_context = nullptr;
    RecordManagement* m_records = nullptr;
    CategoryManagement* m_categories = nullptr;
    UserDataTools* m_userDataTools = nullptr;
    EmailManagement* m_emails = nullptr;
    ImportExport* m_importExport = nullptr;
    DecryptEncrypt* m_decryptEncrypt = nullptr;
    std::unique_ptr<DocumentWindowParts> m_window;
    // The window parts that reading, locking and unlocking drive (all owned by m_window).
    Ui::MyDocument* m_ui = nullptr;
    QPointer<TableManagement> m_table;
    QPointer<TableLayout> m_layout;
    QPointer<RecordDetailPane> m_detailPane;
    QPointer<QLineEdit> m_searchField;

    bool m_requiresMandatoryPassword = true;
    // An automatic lock could not save the edits first: they stay marked after the unlock.
    bool m_editedAtLock = false;
    // Alerts an automatic lock left for the user's return.
    QList<std::pair<QString, QString>> m_alertsWhenActive;
    // The lock under way: whether it was asked for, whether editing was on, why its save failed.
    struct LockUnderWay {
        bool manual = true;
        bool wasEditable = true;
        std::optional<QString> saveError;
    } m_lockUnderWay;
};
