#pragma once

// The document's password protection part: the "Change Master Password" command and the three
// password sheets (mandatory for a new document, change, insert) with their checks and alerts,
// and the passwords typed into them.
//
// One flow serves the three sheets: the sheet ends; a cancel ends the flow (the mandatory
// sheet's cancel asks for the document to close); a confirm checks, in order, the previous
// password (change sheet only), that the two new fields match, that the new password is at
// least six characters long and that its counted part (the leading bytes the key is made
// from, QXCommonCrypto::countedPassword) holds six characters too; a failed check shows its
// alert, whose Retry shows the same sheet
// again on a later pass; a passed check makes the typed password the document's, clears the
// typed fields, marks the document edited and says so.
//
// It reaches the document only through its context (the content's password and lock state,
// the change count, the window for the sheets). Every sheet and alert goes through the
// window's sheet queue. Typed passwords are wiped when replaced and when dropped.

#include "document/model/document_model_context.h"
#include "document/window/password_sheet.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class UserInterfaceItem;

class DecryptEncrypt : public QObject {
    Q_OBJECT

public:
    explicit DecryptEncrypt(DocumentModelContext* context, QObject* parent = nullptr);
    ~DecryptEncrypt() override;

    // Builds the three sheets on the document window (once it exists).
    void buildSheets(QWidget* window);

    // The change command: the mandatory sheet for a document without a password, otherwise
    // the change sheet with empty fields and the passwords masked. Nothing while locked.
    void documentPassword();
    void showChangePasswordSheet();
    void askMandatoryPasswordToProtectDocument();
    void showInsertPasswordSheet();
    // Ends the sheet of that kind when it is the one shown, as its buttons would.
    void endPasswordSheet(PasswordSheet::Kind kind, int returnCode);

    // The passwords typed into the sheets (also the locked window's last attempt).
    const QString& plainPasswordInserted() const { return m_typed[0]; }
    void setPlainPasswordInserted(const QString& text) { setTyped(PasswordSheet::Field::Inserted, text); }
    const QString& plainPasswordInsertedRetype() const { return m_typed[1]; }
    void setPlainPasswordInsertedRetype(const QString& text) { setTyped(PasswordSheet::Field::InsertedRetype, text); }
    const QString& plainPasswordPrevious() const { return m_typed[2]; }
    void setPlainPasswordPrevious(const QString& text) { setTyped(PasswordSheet::Field::Previous, text); }
    // Wipes every typed password and empties the sheets' fields.
    void dropTypedPasswords();

    bool showClearPasswordInInsertPasswordSheet() const { return m_showClear; }
    void setShowClearPasswordInInsertPasswordSheet(bool show);

    PasswordSheet* sheet(PasswordSheet::Kind kind) const;

    // "documentPassword" is enabled only while unlocked; nullopt for other commands.
    std::optional<bool> validateUserInterfaceItem(UserInterfaceItem& item) const;

signals:
    // The mandatory sheet was cancelled: a new document without a password goes away.
    void closeRequested();

private:
    void setTyped(PasswordSheet::Field field, const QString& text);
    void beginPasswordSheet(PasswordSheet::Kind kind);
    void passwordSheetDidEnd(PasswordSheet::Kind kind, int returnCode);
    // The failed check's alert; Retry shows the sheet of `retry` again.
    void checkFailed(PasswordSheet::Kind retry, const QString& message, const QString& informative,
                     const QStringList& buttons);
    void acceptInsertedPassword(const QString& message, const QString& informativeText);
    void alert(const QString& message, const QString& informative, const QStringList& buttons,
               DocumentModelContext::SheetCompletion completion = {});

    QPointer<DocumentModelContext> m_context;
    QPointer<PasswordSheet> m_sheets[3];
    QString m_typed[3];
    bool m_showClear = false;
};
