#pragma once

// The password database document with its window.
//
// MyDocument joins the platform document (change count, save, close question, autosave)
// and the windowless file layer QXCryptoDoc (encrypted parts, Decript, encryptData). It adds:
//
// - password protection: the unlock from the locked window's password field, the change,
//   mandatory (first password of a new document) and insert password sheets with their
//   checks and alerts, and the rule that a locked document is never written;
// - the window: a locked window (820 x 460, only the password field) or the content (record
//   table, detail pane, toolbar with search field), the layout read from the file applied at
//   the unlock and recorded when saving and locking;
// - locking, confirmed or automatic. A lock first saves an edited document in place, then
//   encrypts and checks the content and lets go of every plaintext object (records,
//   categories, e-mail list, password, engine, undo steps); unlocking rebuilds them from the
//   encrypted parts.
//
// Sheets are window-modal dialogs ending with 1000 (accept) or another code (cancel); the
// alerts are sheets on the window. Deferred steps run on a later pass of the event loop.

#include "document/format/qxcryptodoc.h"
#include "platform/documents/document.h"

#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>

class CategoryEditorSheet;
class CategoryManagement;
class DocumentModelContext;
class RecordManagement;
class ArrayControllerTableModel;
class QDialog;
class QCheckBox;
class QTableView;
class QToolBar;

namespace Ui {
class MyDocument;
}

class MyDocument : public Document, public QXCryptoDoc {
    Q_OBJECT
public:
    static const QString kTypeName;
    static const QString kExtension; // "kymo"

    // The locked window's size, also its minimum while unlocked.
    static constexpr int kLockedWidth = 820;
    static constexpr int kLockedHeight = 460;

    // What the document needs of the application: the start-up action is told a document
    // is opening, and the application's release string is shown in the window.
    struct ApplicationHooks {
        std::function<void(bool)> setDocumentIsOpening;
        std::function<QString()> releaseString;
    };
    static void setApplicationHooks(ApplicationHooks hooks);

    explicit MyDocument(QObject* parent = nullptr);
    ~MyDocument() override;

    // ---- the platform document
    std::optional<QByteArray> dataOfType(const QString& typeName) override;
    bool readFromData(const QByteArray& data, const QString& typeName) override;
    QWidget* makeWindow() override;
    void windowDidLoad(QWidget* window) override; // windowControllerDidLoadNib
    void updateChangeCount(DocumentChangeType change) override;
    QString autosavingFileType() const override;
    void canCloseDocument(std::function<void(bool shouldClose)> completion) override;
    void close() override;
    bool validateUserInterfaceItem(UserInterfaceItem& item) override;

    // ---- the file layer
    qint32 decryptDone() override;

    // ---- password protection
    // The locked window's password field was confirmed with `text`.
    void submitPasswordToDecrypt(const QString& text);
    void documentPassword();
    void showChangePasswordSheet();
    void confirmChangePasswordSheet();
    void cancelChangePasswordSheet();
    void askMandatoryPasswordToProtectDocument();
    void confirmMandatoryPasswordSheet(int returnCode);
    void showInsertPasswordSheet();
    void confirmInsertPasswordSheet();
    void cancelInsertPasswordSheet();

    const QString& plainPasswordInserted() const { return m_plainPasswordInserted; }
    void setPlainPasswordInserted(const QString& text);
    const QString& plainPasswordInsertedRetype() const { return m_plainPasswordInsertedRetype; }
    void setPlainPasswordInsertedRetype(const QString& text);
    const QString& plainPasswordPrevious() const { return m_plainPasswordPrevious; }
    void setPlainPasswordPrevious(const QString& text);
    bool showClearPasswordInInsertPasswordSheet() const { return m_showClearPasswordInSheets; }
    void setShowClearPasswordInInsertPasswordSheet(bool show);
    bool requiresMandatoryPassword() const { return m_requiresMandatoryPassword; }

    // ---- window life
    // The window became the active window.
    void windowDidBecomeKey();
    // The window was resized by the user.
    void windowDidResize();
    // A dropped file path / web address for the selected record's url.
    void setFileToOpen(const QString& path);
    void setUrlToOpen(const QString& address);
    void dropFilePath(const QString& path);
    void dropUrl(const QString& address);

    void switchShowClearPassword();
    void editContentToggle();
    void makeToolbarSearchFieldFirstResponder();
    void makeNameFieldFirstResponder();
    void insertEmailFromPopup(const QString& address);
    int getEncryptedTabIndex() const { return isEncrypted() ? 1 : 0; }
    bool isEditable() const;
    bool showClearPassword() const { return m_showClearPassword; }

    // ---- locking
    // Asks for confirmation, then locks.
    void lockDocument();
    // Locks a document that qualifies (unlocked, with a password and a file), ending an
    // attached sheet without accepting it.
    void lockAutomatically();
    // The lock itself. `manual` tells whether a failed save stops it.
    void doLockDocument(bool manual = true);

    // ---- parts, for the window and tests
    DocumentModelContext* context() const { return m_context; }
    RecordManagement* recordManagement() const { return m_records; }
    CategoryManagement* categoryManagement() const { return m_categories; }
    QWidget* myWindow() const { return window(); }
    QDialog* mandatoryPasswordSheet() const { return m_mandatorySheet; }
    QDialog* changePasswordSheet() const { return m_changeSheet; }
    QDialog* insertPasswordSheet() const { return m_insertSheet; }
    QLineEdit* passwordToDecryptField() const;
    QTableView* myTableView() const;
    QToolBar* modernToolbar() const;
    QLineEdit* toolbarSearchField() const { return m_searchField; }
    QLineEdit* nameField() const;
    // The layout of the window now, as a file stores it.
    DocumentLayout currentLayout() const;
    // The window frame in screen coordinates (top-left origin) for a stored frame, which
    // uses the bottom-left origin; clamped to the screen.
    static QRect windowRectFromStored(const Rect& stored);
    static Rect storedRectFromWindow(const QRect& frame);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setLockedState(bool locked);
    void registerActions();
    void buildSheets(QWidget* window);
    QDialog* makePasswordSheet(QWidget* window, int kind);
    void beginPasswordSheet(QDialog* sheet, std::function<void(int)> completion);
    void changePasswordSheetDidEnd(int returnCode);
    void mandatoryPasswordSheetDidEnd(int returnCode);
    void insertPasswordSheetDidEnd(int returnCode);
    void enterLockedWindow(bool deferred);
    void loadSheetFields(QDialog* sheet);
    void passwordAlert(const QString& message, const QString& informative, const QStringList& buttons,
                       std::function<void(int)> completion = {});
    void passwordMustMatch();
    void passwordNotEqualSheet();
    void passwordMustBe6CharLong();
    // Takes the typed password as the document's, clears the fields, marks the document edited
    // and says so with informativeText.
    void acceptInsertedPassword(const QString& informativeText);
    void mandatoryPasswordNonEqual();
    void mandatoryPasswordMustBe6CharLong();
    void showContent();
    void refreshDetailFields();
    void detailFieldEdited(const QString& key, const QString& text);
    void applyColumnSize(const ArrayPtr& sizes);
    void applyColumnVisibility(const ArrayPtr& visibilities);
    void setColumnVisibilityCompactPlusCMA();
    ArrayPtr getColumnSize() const;
    ArrayPtr getColumnVisibility() const;
    int columnIndex(const QString& identifier) const;
    void clearPlaintextWidgets();
    void setSelectedRecordValue(const QString& key, const QString& value);

    DocumentModelContext* m_context = nullptr;
    RecordManagement* m_records = nullptr;
    CategoryManagement* m_categories = nullptr;
    std::unique_ptr<Ui::MyDocument> m_ui;
    QPointer<QLineEdit> m_searchField;
    QPointer<QDialog> m_mandatorySheet;
    QPointer<QDialog> m_changeSheet;
    QPointer<QDialog> m_insertSheet;
    QPointer<CategoryEditorSheet> m_categoryEditor;
    ArrayControllerTableModel* m_tableModel = nullptr;

    QString m_plainPasswordInserted;
    QString m_plainPasswordInsertedRetype;
    QString m_plainPasswordPrevious;
    bool m_showClearPasswordInSheets = false;
    bool m_sheetWasConfirmed = false;
    bool m_requiresMandatoryPassword = true;
    bool m_showClearPassword = false;
    bool m_refreshingFields = false;
    bool m_applyingGeometry = false;
    // An automatic lock could not save the edits first: they stay marked after the unlock.
    bool m_editedAtLock = false;
};
