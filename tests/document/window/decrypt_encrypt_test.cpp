/*
 * Drives a document's password sheets through its window as a user would: the mandatory sheet a
 * new document shows when its window becomes key, and the Change sheet opened by the
 * documentPassword action. Each test fills the sheet's named fields, ends the sheet through
 * decryptEncrypt()->endPasswordSheet or a button, then answers the alert that follows with
 * answerAlert, with spin() between steps. The checks cover the order in which the Change sheet
 * refuses a password, the note on how much of a password counts, that an accepted change is saved
 * and asked for on reopening, and that no typed password stays behind once a sheet ends.
 */
#include "document/window/mydocument_fixture.h"
#include "document/window/decrypt_encrypt.h"

#include <QLabel>

namespace {

using namespace mydocument_testing;

TEST_F(MyDocumentTest, CancellingTheFirstPasswordClosesTheNewDocument)
{
    // A QPointer becomes null when the document is deleted, which is how the end of the test sees
    // that the window closed it.
    QPointer<MyDocument> doc = new MyDocument;
    doc->showWindows();
    spin();
    doc->windowDidBecomeKey();
    spin();
    ASSERT_EQ(Sheets::attachedSheet(doc->window()), doc->decryptEncrypt()->sheet(PasswordSheet::Kind::Mandatory));
    doc->decryptEncrypt()->sheet(PasswordSheet::Kind::Mandatory)->findChild<QPushButton*>(QStringLiteral("cancelMandatoryPasswordButton"))->click();
    spin();
    // Delivers pending deferred deletions, so a document closed through deleteLater is already
    // gone when the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(doc.isNull());
}

TEST_F(MyDocumentTest, ChangePasswordChecksInOrderAndTakesEffectAtTheNextSave)
{
    MyDocument* doc = savedDocument();
    QDialog* sheet = doc->decryptEncrypt()->sheet(PasswordSheet::Kind::Change);
    struct Case {
        const char *previous, *inserted, *retype, *message;
    };
    // Each case fails a different check, and its expected message shows which check runs first
    // when more than one would fail.
    const Case cases[] = {
        // A wrong old password is reported even when the new fields also differ.
        {"nope", "newpass1", "newpass2",
         "Password inserted in the 'Old Master Password' field must be equal to the password previously used to "
         "protect this document."},
        {"secret1", "newpass1", "newpass2", "Passwords inserted in the two fields doesn't match"},
        {"secret1", "short", "short",
         "Password Too Short. You have to use a password which is at least six character long."},
    };
    for (const Case& c : cases) {
        doc->performAction(QStringLiteral("documentPassword"), nullptr);
        spin();
        ASSERT_EQ(Sheets::attachedSheet(doc->window()), sheet);
        field(sheet, "plainPasswordPreviousField")->setText(QString::fromLatin1(c.previous));
        field(sheet, "plainPasswordInsertedField")->setText(QString::fromLatin1(c.inserted));
        field(sheet, "plainPasswordInsertedRetypeField")->setText(QString::fromLatin1(c.retype));
        // Ends the sheet directly with the first-button code, the same as pressing OK.
        doc->decryptEncrypt()->endPasswordSheet(PasswordSheet::Kind::Change, kSheetFirstButtonReturn);
        // Code 1001 cancels the alert instead of retrying, so the loop can reopen the sheet for
        // the next case.
        answerAlert(doc, QString::fromLatin1(c.message), 1001); // Cancel
        EXPECT_EQ(doc->content()->password(), kPassword);
    }
    // Six characters whose counted part (the first 6 bytes) holds two are refused, and so are
    // three outside the basic plane (6 units, whose first 6 bytes hold one and a half).
    for (const QString& weak : {QStringLiteral("\u5bc6\u7801\u5bc6\u7801\u5bc6\u7801"),
                                QString::fromUcs4(U"\U0001F511\U0001F512\U0001F513")}) {
        doc->performAction(QStringLiteral("documentPassword"), nullptr);
        spin();
        field(sheet, "plainPasswordPreviousField")->setText(kPassword);
        field(sheet, "plainPasswordInsertedField")->setText(weak);
        field(sheet, "plainPasswordInsertedRetypeField")->setText(weak);
        // The note appears as soon as the fields hold the text, before the sheet is ended.
        EXPECT_TRUE(sheet->findChild<QLabel*>(QStringLiteral("countedPartLabel"))->isVisibleTo(sheet));
        doc->decryptEncrypt()->endPasswordSheet(PasswordSheet::Kind::Change, kSheetFirstButtonReturn);
        answerAlert(doc, QStringLiteral("Too little of this password would protect the document"), 1001);
        EXPECT_EQ(doc->content()->password(), kPassword);
    }
    // Ten characters whose first ten bytes hold six: accepted, and the sheet says how much counts.
    const QString astral = QStringLiteral("\u5bc6\u7801abcdefgh");
    doc->performAction(QStringLiteral("documentPassword"), nullptr);
    spin();
    field(sheet, "plainPasswordPreviousField")->setText(kPassword);
    field(sheet, "plainPasswordInsertedField")->setText(astral);
    field(sheet, "plainPasswordInsertedRetypeField")->setText(astral);
    const QLabel* note = sheet->findChild<QLabel*>(QStringLiteral("countedPartLabel"));
    EXPECT_TRUE(note->isVisibleTo(sheet));
    // Worked count in UTF-8: each of the first two characters takes 3 bytes, so the first ten
    // bytes hold those 2 plus 4 ASCII letters, 6 of the 10 characters.
    EXPECT_TRUE(note->text().startsWith("Only the first 6 of the 10 characters")) << note->text().toStdString();
    // With only ASCII the note hides, and setting the text back on the next step makes the two
    // fields match again.
    field(sheet, "plainPasswordInsertedField")->setText(QStringLiteral("plain ascii"));
    EXPECT_FALSE(note->isVisibleTo(sheet));
    field(sheet, "plainPasswordInsertedField")->setText(astral);
    doc->decryptEncrypt()->endPasswordSheet(PasswordSheet::Kind::Change, kSheetFirstButtonReturn);
    // Code 1000 acknowledges the success alert.
    answerAlert(doc, QStringLiteral("Password changed successfuly"), 1000);
    EXPECT_EQ(doc->content()->password(), astral);
    // The change only marks the document edited, so it reaches the file through the save that
    // follows.
    EXPECT_TRUE(doc->isDocumentEdited());
    ASSERT_TRUE(doc->saveDocument());

    // The reopened file refuses the old password and opens with the new one, which shows the save
    // wrote the new password.
    MyDocument* again = reopen();
    again->submitPasswordToDecrypt(kPassword);
    answerAlert(again, QStringLiteral("Wrong Password"), 1000);
    again->submitPasswordToDecrypt(astral);
    EXPECT_FALSE(again->isEncrypted());
}

} // namespace

namespace {

using namespace mydocument_testing;

// The three fields of a sheet, as the user sees them.
QStringList sheetTexts(QDialog* sheet)
{
    // A field that cannot be found is skipped, so the list comes out shorter than three and fails
    // the comparison with three empty strings.
    QStringList texts;
    for (const char* name : {"plainPasswordPreviousField", "plainPasswordInsertedField", "plainPasswordInsertedRetypeField"})
        if (QLineEdit* f = field(sheet, name))
            texts << f->text();
    return texts;
}

TEST_F(MyDocumentTest, PasswordSheetsKeepNoTypedPasswordOnceEnded)
{
    MyDocument* doc = savedDocument();
    QDialog* sheet = doc->decryptEncrypt()->sheet(PasswordSheet::Kind::Change);
    const QStringList empty{QString(), QString(), QString()};
    struct Case {
        const char* name;
        const char* inserted;
        int code;          // the sheet's answer
        const char* alert; // the alert that follows, answered with Cancel; nullptr for none
    };
    // Covers the three ways a sheet can end: cancelled, OK with a failed check, and OK with an
    // accepted change.
    const Case cases[] = {
        {"cancelled", "another1", 1001, nullptr},
        {"failed check, not retried", "short", 1000,
         "Password Too Short. You have to use a password which is at least six character long."},
        {"accepted", "another1", 1000, "Password changed successfuly"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        doc->performAction(QStringLiteral("documentPassword"), nullptr);
        spin();
        ASSERT_EQ(Sheets::attachedSheet(doc->window()), sheet);
        // The current password is read back each time, so the accepted last case starts from the
        // password the earlier cases left unchanged.
        field(sheet, "plainPasswordPreviousField")->setText(doc->content()->password());
        field(sheet, "plainPasswordInsertedField")->setText(QString::fromLatin1(c.inserted));
        field(sheet, "plainPasswordInsertedRetypeField")->setText(QString::fromLatin1(c.inserted));
        doc->decryptEncrypt()->endPasswordSheet(PasswordSheet::Kind::Change, c.code);
        // The fields must already be empty when endPasswordSheet returns, while its alert is still
        // open.
        EXPECT_EQ(sheetTexts(sheet), empty); // at once, before any alert is answered
        if (c.alert)
            answerAlert(doc, QString::fromLatin1(c.alert), 1001);
        spin();
        EXPECT_EQ(sheetTexts(sheet), empty);
        EXPECT_TRUE(doc->decryptEncrypt()->plainPasswordInserted().isEmpty());
        EXPECT_TRUE(doc->decryptEncrypt()->plainPasswordInsertedRetype().isEmpty());
        EXPECT_TRUE(doc->decryptEncrypt()->plainPasswordPrevious().isEmpty());
    }
    // Only the accepted case changed the password.
    EXPECT_EQ(doc->content()->password(), QStringLiteral("another1"));

    // A retry shows the typed passwords again, though the hidden sheet held none meanwhile.
    doc->performAction(QStringLiteral("documentPassword"), nullptr);
    spin();
    field(sheet, "plainPasswordPreviousField")->setText(QStringLiteral("another1"));
    field(sheet, "plainPasswordInsertedField")->setText(QStringLiteral("tiny"));
    field(sheet, "plainPasswordInsertedRetypeField")->setText(QStringLiteral("tiny"));
    doc->decryptEncrypt()->endPasswordSheet(PasswordSheet::Kind::Change, 1000);
    EXPECT_EQ(sheetTexts(sheet), empty);
    // Code 1000 here means Retry, which opens the sheet again with the values the user had typed.
    answerAlert(doc, QStringLiteral("Password Too Short. You have to use a password which is at least six character long."),
                1000); // Retry
    spin();
    ASSERT_EQ(Sheets::attachedSheet(doc->window()), sheet);
    EXPECT_EQ(sheetTexts(sheet), (QStringList{QStringLiteral("another1"), QStringLiteral("tiny"), QStringLiteral("tiny")}));
    // Cancelling the retried sheet empties its fields again.
    Sheets::endSheet(doc->window(), 1001);
    spin();
    EXPECT_EQ(sheetTexts(sheet), empty);
}

} // namespace
