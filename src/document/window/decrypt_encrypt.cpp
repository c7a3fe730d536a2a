/*
 * Drives a document's password sheets. Three PasswordSheet instances are built once, their field
 * edits are stored in m_typed through setTyped, and beginPasswordSheet refills a sheet's fields
 * from those stored texts before showing it through Sheets. When a sheet ends, passwordSheetDidEnd
 * clears its fields and then either drops the typed passwords on cancel or runs the checks. A
 * failing check raises an alert whose retry reopens the sheet on a later event-loop pass, and a
 * passing one stores the password in the content and marks the document changed. Typed texts are
 * wiped with crypto::secureWipe when replaced, when dropped and on destruction.
 */
#include "document/window/decrypt_encrypt.h"

#include "document/crypto/qxcommoncrypto.h"
#include "document/document_commands.h"
#include "platform/crypto/secure_bytes.h"
#include "platform/ui/commands.h"
#include "platform/ui/sheets.h"

#include <QTimer>

namespace {

using Kind = PasswordSheet::Kind;
using Field = PasswordSheet::Field;

// %1 receives the name that the mandatory and insert confirmations show.
const QString kPasswordAcceptedText = QStringLiteral(
    "This password will be used when saving this document.\nData will be stored on disk encrypted using a secure "
    "algorithm.\n\nNext time, to open this document, this password will be required.\nStore your password in a safe "
    "place.\nThere is no way, even for %1, to open the document and decrypt the data without the right password.");

const QString kCountedPartTooShort = QStringLiteral("Too little of this password would protect the document");

} // namespace

DecryptEncrypt::DecryptEncrypt(DocumentModelContext* context, QObject* parent)
    : QObject(parent), m_context(context)
{
}

DecryptEncrypt::~DecryptEncrypt()
{
    // Each stored text is wiped on destruction so typed passwords do not stay in freed memory.
    for (QString& typed : m_typed)
        crypto::secureWipe(typed);
}

void DecryptEncrypt::buildSheets(QWidget* window)
{
    // Each sheet is stored at its Kind's integer value, and sheet(), beginPasswordSheet and
    // endPasswordSheet index m_sheets the same way.
    for (Kind kind : {Kind::Mandatory, Kind::Change, Kind::Insert}) {
        auto* sheet = new PasswordSheet(kind, window);
        connect(sheet, &PasswordSheet::fieldEdited, this, &DecryptEncrypt::setTyped);
        connect(sheet, &PasswordSheet::showClearToggled, this, &DecryptEncrypt::setShowClearPasswordInInsertPasswordSheet);
        m_sheets[int(kind)] = sheet;
    }
    // The new sheets receive the current show-clear state.
    setShowClearPasswordInInsertPasswordSheet(m_showClear);
}

PasswordSheet* DecryptEncrypt::sheet(Kind kind) const
{
    return m_sheets[int(kind)];
}

void DecryptEncrypt::setTyped(Field field, const QString& text)
{
    QString& typed = m_typed[int(field)];
    // Equal texts return early; this also covers text sharing typed's data, which the wipe would
    // otherwise erase before the assignment.
    if (text == typed)
        return;
    crypto::secureWipe(typed);
    typed = text;
}

void DecryptEncrypt::dropTypedPasswords()
{
    // The fields share the typed texts: they let go first, so that the wipe reaches them.
    for (PasswordSheet* sheet : m_sheets) {
        if (sheet)
            sheet->clearFields();
    }
    // Clearing after the wipe leaves the getters returning empty strings.
    for (QString& typed : m_typed) {
        crypto::secureWipe(typed);
        typed.clear();
    }
}

void DecryptEncrypt::setShowClearPasswordInInsertPasswordSheet(bool show)
{
    // The flag is stored as well as pushed, so beginPasswordSheet applies it again each time a
    // sheet is shown.
    m_showClear = show;
    for (PasswordSheet* sheet : m_sheets) {
        if (sheet)
            sheet->setShowClear(show);
    }
}

std::optional<bool> DecryptEncrypt::validateUserInterfaceItem(UserInterfaceItem& item) const
{
    // The password command is enabled only while a context exists and is decrypted; any other
    // action gets no answer.
    if (item.action() == DocumentCommand::documentPassword)
        return m_context && m_context->isDecrypted();
    return std::nullopt;
}

// ------------------------------------------------------------------ the flow

void DecryptEncrypt::documentPassword()
{
    if (!m_context || m_context->isLocked())
        return;
    // An empty stored password means the document is unprotected, so the mandatory sheet is shown
    // instead of the change sheet.
    if (m_context->content()->password().isEmpty()) {
        askMandatoryPasswordToProtectDocument();
        return;
    }
    // The change sheet starts masked, with all three stored texts emptied before it refills its
    // fields from them.
    setShowClearPasswordInInsertPasswordSheet(false);
    setPlainPasswordPrevious(QString());
    setPlainPasswordInserted(QString());
    setPlainPasswordInsertedRetype(QString());
    showChangePasswordSheet();
}

void DecryptEncrypt::showChangePasswordSheet()
{
    beginPasswordSheet(Kind::Change);
}

void DecryptEncrypt::askMandatoryPasswordToProtectDocument()
{
    if (!m_context || m_context->isLocked())
        return;
    beginPasswordSheet(Kind::Mandatory);
}

void DecryptEncrypt::showInsertPasswordSheet()
{
    beginPasswordSheet(Kind::Insert);
}

void DecryptEncrypt::beginPasswordSheet(Kind kind)
{
    PasswordSheet* sheet = m_sheets[int(kind)];
    QWidget* window = m_context ? m_context->window() : nullptr;
    // Nothing is shown before buildSheets has made the sheet, or without a window.
    if (!sheet || !window)
        return;
    // The fields are refilled from the stored texts, so a retry after a failed check shows what
    // was typed, while after a cancel they come back empty.
    for (Field field : {Field::Inserted, Field::InsertedRetype, Field::Previous})
        sheet->showText(field, m_typed[int(field)]);
    sheet->setShowClear(m_showClear);
    // The completion holds a guarded pointer, so a sheet that ends after this object is destroyed
    // does nothing.
    QPointer<DecryptEncrypt> self(this);
    Sheets::beginSheet(
        window, sheet,
        [self, kind](int code) {
            if (self)
                self->passwordSheetDidEnd(kind, code);
        },
        Sheets::Ownership::Keep);
    sheet->focusFirstField();
}

void DecryptEncrypt::endPasswordSheet(Kind kind, int returnCode)
{
    PasswordSheet* sheet = m_sheets[int(kind)];
    // The sheet is ended only when it is the one attached to the window; a sheet that is not shown
    // is left alone.
    if (sheet && m_context && Sheets::attachedSheet(m_context->window()) == sheet)
        Sheets::end(sheet, returnCode);
}

void DecryptEncrypt::passwordSheetDidEnd(Kind kind, int returnCode)
{
    // Only the first button confirms; every other return code counts as a cancel.
    const bool confirmed = returnCode == kSheetFirstButtonReturn;
    // No typed password stays in a hidden sheet's fields. A retry shows them again from the
    // typed values, which a cancel wipes.
    if (PasswordSheet* sheet = m_sheets[int(kind)])
        sheet->clearFields();
    if (!confirmed)
        dropTypedPasswords();
    // The change sheet ends hiding the typed passwords; the mandatory and insert sheets end
    // showing them, so that a retry shows what was typed.
    setShowClearPasswordInInsertPasswordSheet(kind != Kind::Change);
    if (kind == Kind::Mandatory && !confirmed) {
        // A new document without a password goes away, without a question.
        QTimer::singleShot(0, this, [this] { emit closeRequested(); });
        return;
    }
    // A confirmed sheet also stops here when the context is gone or the document has become locked
    // in the meantime.
    if (!confirmed || !m_context || m_context->isLocked())
        return;

    const QString& inserted = plainPasswordInserted();
    // The checks run in order (previous password for the change sheet, matching fields, length,
    // counted part), and the first failure shows its alert and ends this pass.
    if (kind == Kind::Change && plainPasswordPrevious() != m_context->content()->password()) {
        checkFailed(Kind::Change,
                    QStringLiteral("Password inserted in the 'Old Master Password' field must be equal to the password "
                                   "previously used to protect this document."),
                    QStringLiteral("No changes were applied"), {QStringLiteral("Retry"), QStringLiteral("Cancel")});
        return;
    }
    if (inserted != plainPasswordInsertedRetype()) {
        // The mandatory alerts carry only Retry, so checkFailed treats any answer there as a
        // retry.
        if (kind == Kind::Mandatory)
            checkFailed(Kind::Mandatory, QStringLiteral("Password inserted in the two fields doesn't match"),
                        QStringLiteral("You must insert exactly the same password in the two fields."),
                        {QStringLiteral("Retry")});
        else
            checkFailed(Kind::Change, QStringLiteral("Passwords inserted in the two fields doesn't match"),
                        QStringLiteral("You must insert exactly the same password in the two 'New Password' fields. "
                                       "No changes were applied"),
                        {QStringLiteral("Retry"), QStringLiteral("Cancel")});
        return;
    }
    // Length counts UTF-16 units, and five or fewer fail: "abcde" is refused and "abcdef" passes
    // this check.
    if (inserted.length() <= 5) {
        if (kind == Kind::Mandatory)
            checkFailed(Kind::Mandatory, QStringLiteral("Password too short"),
                        QStringLiteral("You have to use a password which is at least six character long."),
                        {QStringLiteral("Retry")});
        else
            checkFailed(Kind::Change,
                        QStringLiteral("Password Too Short. You have to use a password which is at least six "
                                       "character long."),
                        QStringLiteral("No changes were applied"), {QStringLiteral("Retry"), QStringLiteral("Cancel")});
        return;
    }
    // Only the password's leading bytes make the key (as many as it has UTF-16 units): its
    // counted part must be six characters long too.
    const QXCommonCrypto::CountedPassword counted = QXCommonCrypto::countedPassword(inserted);
    // A password that passes the length check can still fail here when fewer of its characters
    // fall in the counted part.
    if (counted.counted < QXCommonCrypto::kMinimumCountedCharacters) {
        const QString informative = PasswordSheet::countedPartNote(counted)
                                    + QStringLiteral(" At least six characters must count: make the password longer, "
                                                     "or use more basic Latin letters, digits and symbols.");
        if (kind == Kind::Mandatory)
            checkFailed(Kind::Mandatory, kCountedPartTooShort, informative, {QStringLiteral("Retry")});
        else
            checkFailed(Kind::Change, kCountedPartTooShort, informative + QStringLiteral("\nNo changes were applied"),
                        {QStringLiteral("Retry"), QStringLiteral("Cancel")});
        return;
    }
    switch (kind) {
    case Kind::Change:
        acceptInsertedPassword(
            QStringLiteral("Password changed successfuly"),
            QStringLiteral("This new password will be used when saving this document.\nData will be stored on disk "
                           "encrypted using a secure algorithm.\n\nNext time, to open this document, this new "
                           "password will be required.\nStore your new password in a safe place.\nThere is no way, "
                           "even for the Halvorn, to open the document and decrypt the data without the right "
                           "password."));
        break;
    case Kind::Mandatory:
        acceptInsertedPassword(QStringLiteral("Password accepted"),
                               kPasswordAcceptedText.arg(QStringLiteral("the developers of this application")));
        break;
    case Kind::Insert:
        acceptInsertedPassword(QStringLiteral("Password accepted"), kPasswordAcceptedText.arg(QStringLiteral("Halvorn")));
        break;
    }
}

void DecryptEncrypt::checkFailed(Kind retry, const QString& message, const QString& informative,
                                 const QStringList& buttons)
{
    // A Retry shows the sheet again; with a single button every answer is a retry.
    const bool anyAnswerRetries = buttons.size() == 1;
    alert(message, informative, buttons, [this, retry, anyAnswerRetries](int code) {
        // With two buttons, any answer but the first ends the attempt and wipes the typed
        // passwords.
        if (!anyAnswerRetries && code != kSheetFirstButtonReturn)
            dropTypedPasswords(); // no retry: the attempt is over
        if (anyAnswerRetries || code == kSheetFirstButtonReturn)
            QTimer::singleShot(0, this, [this, retry] {
                // The mandatory retry goes through askMandatoryPasswordToProtectDocument, which
                // again does nothing while locked.
                if (retry == Kind::Mandatory)
                    askMandatoryPasswordToProtectDocument();
                else
                    beginPasswordSheet(retry);
            });
    });
}

void DecryptEncrypt::acceptInsertedPassword(const QString& message, const QString& informativeText)
{
    // The content's password is set before the stored typed texts are replaced and wiped below.
    m_context->content()->setPassword(QString(plainPasswordInserted()));
    // The sheets' fields let go of the typed texts first, so that the wipes reach them.
    for (PasswordSheet* sheet : m_sheets) {
        if (sheet)
            sheet->clearFields();
    }
    setPlainPasswordInserted(QString());
    setPlainPasswordInsertedRetype(QString());
    setPlainPasswordPrevious(QString());
    // Marking the document changed makes the new password part of the next save.
    m_context->updateChangeCount(DocumentChangeType::Done);
    alert(message, informativeText, {QStringLiteral("OK")});
}

void DecryptEncrypt::alert(const QString& message, const QString& informative, const QStringList& buttons,
                           DocumentModelContext::SheetCompletion completion)
{
    // Every alert here uses the warning style and goes through the context's alert sheet; the
    // completion may be empty, as the default argument allows.
    AlertRequest request;
    request.messageText = message;
    request.informativeText = informative;
    request.style = AlertRequest::Style::Warning;
    request.buttons = buttons;
    m_context->beginAlertSheet(request, std::move(completion));
}
