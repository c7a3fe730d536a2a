/*
 * Drives MyDocument end to end through its window: creating and protecting a document, saving,
 * reopening it locked, unlocking, locking by hand or automatically, and the sheets and alerts each
 * step raises. Documents come from the fixture helpers (savedDocument, reopen,
 * newProtectedDocument, track) and are driven by named actions, key clicks and typed text. After
 * each step, spin() lets queued events run before state is checked. Alerts are answered through
 * answerAlert or Sheets::endSheet, so an action that raises a sheet must be spun before it is
 * answered. A second fixture replaces the application hooks so a test decides whether the
 * application counts as active, and when it comes back.
 */
#include "document/window/mydocument_fixture.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>

#include "document/format/qxcryptodoc.h"

#include <csignal>
#include <cstdio>
#include <cstring>

#include <sys/resource.h>

namespace {

using namespace mydocument_testing;

// One document's whole life, stage by stage. Each stage starts from the state the previous one
// left behind, so the steps cannot be reordered or run alone.
TEST_F(MyDocumentTest, EndToEndCreateProtectSaveReopenUnlockLock)
{
    // A new document asks for its first password until a valid one is given.
    QPointer<MyDocument> doc = track(new MyDocument);
    // The window has to be shown and the events run before windowDidBecomeKey. That call is what
    // brings up the first-password sheet.
    doc->showWindows();
    spin();
    doc->windowDidBecomeKey();
    EXPECT_FALSE(doc->isEncrypted());
    // "abc" is three characters, under the six the alert asks for, so the length check refuses it
    // before the two fields are compared.
    submitMandatory(doc, QStringLiteral("abc"), QStringLiteral("abc"));
    answerAlert(doc, QStringLiteral("Password too short"), 1000,
                QStringLiteral("You have to use a password which is at least six character long."));
    // Retry brings the same sheet back with the texts as typed, shown in clear: the sheet's
    // end turned "show password in clear" on.
    spin();
    // The sheet of the Mandatory kind must be the very dialog attached to the window. This shows
    // that Retry reuses the sheet instead of opening a new one.
    QDialog* mandatory = doc->decryptEncrypt()->sheet(PasswordSheet::Kind::Mandatory);
    ASSERT_EQ(Sheets::attachedSheet(doc->window()), mandatory);
    EXPECT_EQ(field(mandatory, "plainPasswordInsertedField")->text(), QStringLiteral("abc"));
    EXPECT_TRUE(
        mandatory->findChild<QCheckBox*>(QStringLiteral("showClearPasswordInInsertPasswordSheetCheck"))
            ->isChecked());
    EXPECT_EQ(field(mandatory, "plainPasswordInsertedField")->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(field(mandatory, "plainPasswordInsertedRetypeField")->echoMode(), QLineEdit::Normal);
    // Both passwords are long enough, so this answer gets past the length check and fails only on
    // the comparison of the two fields.
    submitMandatory(doc, QStringLiteral("secret1"), QStringLiteral("secret2"));
    answerAlert(doc, QStringLiteral("Password inserted in the two fields doesn't match"), 1000,
                QStringLiteral("You must insert exactly the same password in the two fields."));
    // kPassword passes both checks. After the accepted alert, the content holds it as the
    // document's password.
    submitMandatory(doc, kPassword, kPassword);
    answerAlert(doc, QStringLiteral("Password accepted"), 1000,
                QStringLiteral("This password will be used when saving this document.\nData will be stored on disk "
                               "encrypted using a secure algorithm.\n\nNext time, to open this document, this "
                               "password will be required.\nStore your password in a safe place.\nThere is no way, "
                               "even for the developers of this application, to open the document and decrypt the "
                               "data without the right password."));
    EXPECT_EQ(doc->content()->password(), kPassword);
    // Accepting the first password counts as an edit, so the new document is marked as needing a
    // save.
    EXPECT_TRUE(doc->isDocumentEdited());
    // The accepted sheet ended showing passwords in clear as well.
    EXPECT_TRUE(doc->decryptEncrypt()->showClearPasswordInInsertPasswordSheet());
    // It asks only once.
    doc->windowDidBecomeKey();
    spin();
    EXPECT_EQ(Sheets::attachedSheet(doc->window()), nullptr);

    // Two more categories, three records.
    doc->categoryManagement()->addNewCategory();
    doc->categoryManagement()->addNewCategory();
    // The document starts with one category, so two additions make three.
    EXPECT_EQ(doc->content()->categories()->size(), 3u);
    doc->editContentToggle();
    // Each added row becomes the one the detail pane shows, so typing into its name field names
    // the new record. After the loop "Shop" is the selected record.
    for (const char* name : {"Bank", "Mail", "Shop"}) {
        doc->performAction(QStringLiteral("addRow"), nullptr);
        spin();
        typeInto(doc->windowParts()->detailPane()->nameField(), QString::fromLatin1(name));
    }
    doc->categoryManagement()->categoryWasSet(2); // the selected record ("Shop") into the third category
    ASSERT_EQ(doc->content()->records()->size(), 3u);

    // A layout to find again: a wider name column and the url column shown.
    QTableView* table = doc->windowParts()->myTableView();
    // The width 251 and the shown url column are looked for again after the reopen, to prove the
    // layout travels with the file.
    table->setColumnWidth(1, 251);
    doc->performAction(QStringLiteral("switchColumnVisibilityUrl"), nullptr);
    doc->window()->resize(900, 500);
    spin();
    const Rect savedFrame = TableLayout::storedRectFromWindow(doc->window()->geometry());

    ASSERT_TRUE(doc->writeToPath(path, MyDocument::kTypeName, true));
    // A successful write clears the edited mark.
    EXPECT_FALSE(doc->isDocumentEdited());
    doc->close();
    spin();
    // close() only schedules the deletion. Sending the posted DeferredDelete events runs it, so
    // the QPointer can be checked for null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(doc.isNull());

    // Reopened: locked, small, nothing to write.
    MyDocument* again = reopen();
    EXPECT_TRUE(again->isEncrypted());
    EXPECT_EQ(again->getEncryptedTabIndex(), 1);
    // A locked window takes the fixed 820 by 460 size, not the saved frame, and dataOfType gives
    // nothing to write while locked.
    EXPECT_EQ(again->window()->size(), QSize(820, 460));
    EXPECT_FALSE(again->dataOfType(MyDocument::kTypeName).has_value());
    again->windowDidBecomeKey();
    spin();
    EXPECT_EQ(Sheets::attachedSheet(again->window()), nullptr); // no first-password request

    // A wrong password is refused; the document stays locked.
    again->windowParts()->passwordToDecryptField()->setText(QStringLiteral("wrong-password"));
    // Return in the decrypt field submits its text as the password.
    QTest::keyClick(again->windowParts()->passwordToDecryptField(), Qt::Key_Return);
    answerAlert(again, QStringLiteral("Wrong Password"), 1000,
                QStringLiteral("You inserted a wrong password.\nTo access this document you must insert exactly the "
                               "password used to protect it"));
    EXPECT_TRUE(again->isEncrypted());
    EXPECT_FALSE(again->isDocumentEdited());

    // The right one brings records, categories and layout back.
    again->windowParts()->passwordToDecryptField()->setText(kPassword);
    QTest::keyClick(again->windowParts()->passwordToDecryptField(), Qt::Key_Return);
    spin();
    ASSERT_FALSE(again->isEncrypted());
    EXPECT_EQ(again->getEncryptedTabIndex(), 0);
    // The typed password is cleared from the field once it has unlocked the document.
    EXPECT_TRUE(again->windowParts()->passwordToDecryptField()->text().isEmpty());
    EXPECT_EQ(recordNames(again), (QStringList{"Bank", "Mail", "Shop"}));
    EXPECT_EQ(again->content()->categories()->size(), 3u);
    // Counts the records that still carry a category pointer after the save and reopen. All three
    // must keep theirs.
    int linked = 0;
    for (const Value& record : *again->content()->records())
        if (record.toDictionary()->contains(RecordKey::categoryPtr))
            ++linked;
    EXPECT_EQ(linked, 3);
    EXPECT_EQ(again->windowParts()->myTableView()->columnWidth(1), 251);
    EXPECT_FALSE(again->windowParts()->myTableView()->isColumnHidden(2)); // url
    // The stored frame (clamped to the small offscreen screen, whose window frame may shift
    // it by a point or two), not the locked window's 460 points.
    const QRect expected = TableLayout::windowRectFromStored(savedFrame);
    EXPECT_EQ(again->window()->geometry().height(), expected.height());
    EXPECT_NEAR(again->window()->geometry().width(), expected.width(), 2);
    EXPECT_FALSE(again->windowParts()->modernToolbar()->isHidden());
    EXPECT_FALSE(again->isDocumentEdited());
    EXPECT_TRUE(again->dataOfType(MyDocument::kTypeName).has_value());

    // Lock, after the confirmation.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The bytes on disk are read before locking. After the lock they are compared again, to prove
    // that locking an unedited document writes nothing.
    const QByteArray onDisk = file.readAll();
    file.close();
    // The window is moved to a top edge of 40 first. The lock shrinks the window to the locked
    // size but must keep this top edge.
    again->window()->setGeometry(QRect(again->window()->x(), 40, 900, 500));
    spin();
    const int topBefore = again->window()->geometry().top();
    again->performAction(QStringLiteral("lockDocument"), nullptr);
    answerAlert(again, QStringLiteral("Lock Document back to the crypted state?"), 1000,
                QStringLiteral("To browse the document data again you will need to re-insert the master password"));
    spin();
    ASSERT_TRUE(again->isEncrypted());
    EXPECT_EQ(again->window()->size(), QSize(820, 460));
    EXPECT_EQ(again->window()->maximumSize(), QSize(820, 460));
    EXPECT_EQ(again->window()->geometry().top(), topBefore);
    EXPECT_TRUE(again->windowParts()->modernToolbar()->isHidden());

    // Nothing is written while locked.
    EXPECT_FALSE(again->dataOfType(MyDocument::kTypeName).has_value());
    // Every way of writing is closed while locked. Autosave refuses, a change count does not mark
    // the document edited, and the save item is disabled. The file bytes then match what was read
    // before.
    EXPECT_FALSE(again->autosave());
    again->updateChangeCount(DocumentChangeType::Done);
    EXPECT_FALSE(again->isDocumentEdited());
    UserInterfaceItem save(QStringLiteral("saveDocument"), 0);
    EXPECT_FALSE(again->validateUserInterfaceItem(save));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), onDisk);
    file.close();

    // Unlock again.
    again->submitPasswordToDecrypt(kPassword);
    spin();
    ASSERT_FALSE(again->isEncrypted());
    EXPECT_EQ(recordNames(again), (QStringList{"Bank", "Mail", "Shop"}));
    EXPECT_EQ(again->window()->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

// The label under the table reads "0 records", "1 record", "2 records": the singular is used only
// for one.
TEST_F(MyDocumentTest, TheRecordCountNamesOneRecordInTheSingular)
{
    MyDocument* doc = track(newProtectedDocument());
    auto* label = doc->window()->findChild<QLabel*>(QStringLiteral("recordCountLabel"));
    ASSERT_NE(label, nullptr);
    doc->editContentToggle();
    const QStringList expected = {QStringLiteral("1 record"), QStringLiteral("2 records")};
    // A new protected document has no records, so the label starts at zero.
    EXPECT_EQ(label->text(), QStringLiteral("0 records"));
    for (const QString& text : expected) {
        doc->performAction(QStringLiteral("addRow"), nullptr);
        spin();
        EXPECT_EQ(label->text(), text);
    }
    // Down to one again through the window's own delete.
    doc->performAction(QStringLiteral("deleteRow"), nullptr);
    // The delete asks first. Answering with the first button carries it out, and the label drops
    // back to the singular.
    answerAlert(doc, RecordManagement::deleteConfirmationRequest().messageText, kSheetFirstButtonReturn);
    EXPECT_EQ(label->text(), QStringLiteral("1 record"));
}

TEST_F(MyDocumentTest, ASaveOverAReplacedFileAsksAndRevertReadsTheOtherDocumentLocked)
{
    // savedDocument gives an unlocked document with three records that is already in its file.
    MyDocument* doc = savedDocument();
    doc->performAction(QStringLiteral("addRow"), nullptr);
    spin();
    // Another document is written over our file, and its bytes are returned for comparison.
    const QByteArray theirs = replaceWithAnotherDocument(path);

    doc->performAction(QStringLiteral("saveDocument"), nullptr);
    // The save sees the replaced file and asks. Reverting drops our unsaved row and reads their
    // file, which opens locked under their own password.
    answerAlert(doc, Document::kFileChangedMessage, kSheetSecondButtonReturn); // Revert
    EXPECT_EQ(contentsOf(path), theirs);
    ASSERT_TRUE(doc->isEncrypted());
    EXPECT_FALSE(doc->isDocumentEdited());
    doc->submitPasswordToDecrypt(QStringLiteral("theirs-password"));
    ASSERT_FALSE(doc->isEncrypted());
    // The other document holds a single record, so the count proves it was theirs that was read.
    EXPECT_EQ(doc->content()->records()->size(), 1u);
}

TEST_F(MyDocumentTest, TheLocksSaveAsksAboutAReplacedFileAndLocksAfterSaveAnyway)
{
    MyDocument* doc = savedDocument();
    doc->performAction(QStringLiteral("addRow"), nullptr);
    spin();
    replaceWithAnotherDocument(path);

    // Locking an edited document saves it first. That save meets the replaced file, so two
    // questions follow: the lock confirmation, then the file-changed alert.
    doc->performAction(QStringLiteral("lockDocument"), nullptr);
    answerAlert(doc, QStringLiteral("Lock Document back to the crypted state?"), kSheetFirstButtonReturn);
    answerAlert(doc, Document::kFileChangedMessage, kSheetFirstButtonReturn); // Save Anyway
    spin();
    ASSERT_TRUE(doc->isEncrypted());
    EXPECT_FALSE(doc->isDocumentEdited());
    // Ours is in the file now: four records under our password.
    MyDocument* again = reopen();
    again->submitPasswordToDecrypt(kPassword);
    ASSERT_FALSE(again->isEncrypted());
    // The three saved records plus the one added make four. This shows our document overwrote
    // theirs.
    EXPECT_EQ(again->content()->records()->size(), 4u);
}

TEST_F(MyDocumentTest, EveryNewWindowFitsTheScreensFreeArea)
{
    // A locked document first, then two new documents made while it is the front window.
    savedDocument()->close();
    MyDocument* locked = reopen();
    ASSERT_TRUE(locked->isEncrypted());
    for (int i = 0; i < 2; ++i) {
        MyDocument* doc = track(new MyDocument);
        doc->showWindows();
        spin();
        QWidget* w = doc->window();
        const QRect area = w->screen()->availableGeometry();
        const QRect frame = w->frameGeometry();
        SCOPED_TRACE(i);
        EXPECT_GE(frame.top(), area.top());
        EXPECT_LE(frame.bottom(), area.bottom());
        EXPECT_GE(frame.left(), area.left());
        // As wide as the screen allows: no narrower than the window can be.
        if (area.width() >= std::max(w->minimumWidth(), w->minimumSizeHint().width())) {
            EXPECT_LE(frame.right(), area.right());
        }
        // A new window is never shorter than a locked one.
        EXPECT_GE(w->height(), TableLayout::kLockedHeight);
        EXPECT_FALSE(doc->isDocumentEdited()); // placing it is no edit
    }
}

TEST_F(MyDocumentTest, EmptyPasswordFieldDoesNothing)
{
    savedDocument();
    MyDocument* doc = reopen();
    // Return with an empty field must neither raise an alert nor unlock the document.
    QTest::keyClick(doc->windowParts()->passwordToDecryptField(), Qt::Key_Return);
    spin();
    EXPECT_EQ(Sheets::attachedSheet(doc->window()), nullptr);
    EXPECT_TRUE(doc->isEncrypted());
}

TEST_F(MyDocumentTest, ValidationTable)
{
    // The enumerators index both the docs array and each row's enabled flags, and StateCount sizes
    // both.
    enum { Locked, NoFile, WithFile, NoSelection, StateCount };
    // Four documents, one per state.
    MyDocument* docs[StateCount];
    MyDocument* saved = savedDocument();
    docs[WithFile] = saved;
    // A reopen of the saved file gives the locked state.
    docs[Locked] = reopen();
    // This document has no file. Its added row gives it a selection, so only the missing file sets
    // it apart from the document with a file.
    docs[NoFile] = track(newProtectedDocument());
    docs[NoFile]->performAction(QStringLiteral("addRow"), nullptr);
    docs[NoSelection] = reopen();
    docs[NoSelection]->submitPasswordToDecrypt(kPassword);
    // A second reopen is unlocked and then has its selection cleared. Empty-selection avoidance is
    // switched off first, and the assertions below confirm nothing stays selected.
    docs[NoSelection]->context()->recordController()->setAvoidsEmptySelection(false);
    docs[NoSelection]->context()->recordController()->setSelectionIndexes({});
    spin();
    ASSERT_TRUE(docs[WithFile]->context()->recordController()->hasSelection());
    ASSERT_TRUE(docs[NoFile]->context()->recordController()->hasSelection());
    ASSERT_FALSE(docs[NoSelection]->context()->recordController()->hasSelection());
    ASSERT_FALSE(docs[NoSelection]->isEncrypted());

    struct Row {
        const char* action;
        bool enabled[StateCount]; // locked, unlocked without file, with file, no selection
    };
    // In the table, lockDocument needs a file and showPushAndPullHelp works even while locked. The
    // copy, duplicate, delete, open, push-and-pull and undo items also need a selected record.
    const Row rows[] = {
        {"lockDocument", {false, false, true, true}},
        {"documentPassword", {false, true, true, true}},
        {"saveDocument", {false, true, true, true}},
        {"saveDocumentAs", {false, true, true, true}},
        {"runPageLayout", {false, true, true, true}},
        {"printDocument", {false, true, true, true}},
        {"addRow", {false, true, true, true}},
        {"editCategoriesSheet", {false, true, true, true}},
        {"importFromTextFile", {false, true, true, true}},
        {"makeToolbarSearchFieldFirstResponder", {false, true, true, true}},
        {"insertEmailFromPopup", {false, true, true, true}},
        {"copyPassword", {false, true, true, false}},
        {"copyName", {false, true, true, false}},
        {"copyNote", {false, true, true, false}},
        {"copyCategory", {false, true, true, false}},
        {"duplicateRow", {false, true, true, false}},
        {"deleteRow", {false, true, true, false}},
        {"openUrl", {false, true, true, false}},
        {"pushAndPull", {false, true, true, false}},
        {"copyEmail", {false, true, true, false}},
        {"emailListSheet", {false, true, true, true}},
        {"showPushAndPullHelp", {true, true, true, true}},
        {"exportToTextFile", {false, true, true, true}},
        {"editContentToggle", {false, true, true, true}},
        {"switchColumnVisibilityUrl", {false, true, true, true}},
        {"switchColumnVisibilityUsageCount", {false, true, true, true}},
        {"undo", {false, true, true, false}},
    };
    const char* stateNames[] = {"locked", "no file", "with file", "no selection"};
    // Each action is validated in each of the four states. A failure message names both the action
    // and the state.
    for (const Row& row : rows) {
        for (int s = 0; s < StateCount; ++s) {
            UserInterfaceItem item(QString::fromLatin1(row.action), 0);
            EXPECT_EQ(docs[s]->validateUserInterfaceItem(item), row.enabled[s])
                << row.action << " when " << stateNames[s];
        }
    }
    // Column switches are checked when their column shows.
    UserInterfaceItem url(QStringLiteral("switchColumnVisibilityUrl"), 0);
    // Validating a column switch also sets its checked state: checked when its column shows.
    docs[WithFile]->validateUserInterfaceItem(url);
    EXPECT_TRUE(url.checkedWasSet());
    EXPECT_FALSE(url.isChecked()); // the preset hides it
    UserInterfaceItem usage(QStringLiteral("switchColumnVisibilityUsageCount"), 0);
    docs[WithFile]->validateUserInterfaceItem(usage);
    EXPECT_TRUE(usage.isChecked());
}

// The lock of a large document goes on off the window: confirmed, the window is locked at once,
// with nothing left to do; a password typed at once waits for the lock to end and unlocks the
// same records, as one typed later does; a document closed while its lock is under way goes.
TEST_F(MyDocumentTest, LockOffTheWindowShowsItLockedAtOnceAndUnlocksTheSameRecords)
{
    // Lives across all three cases, so each lock here takes the off-the-window path described
    // above the test.
    EveryLockInTheBackground inBackground;
    struct Case {
        const char* name;
        bool waitForTheEnd;
        bool close;
    };
    const Case cases[] = {
        {"unlocked at once", false, false},
        {"unlocked once the lock ended", true, false},
        {"closed at once", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MyDocument* doc = savedDocument();
        const QStringList names = recordNames(doc);
        doc->performAction(QStringLiteral("lockDocument"), nullptr);
        spin();
        // The first button confirms the lock question.
        Sheets::endSheet(doc->window(), kSheetFirstButtonReturn);
        // A single pass of the event loop starts the deferred lock. The checks that follow see the
        // window already locked while the background work may still run.
        QCoreApplication::processEvents(); // the lock's deferred start
        ASSERT_TRUE(doc->isEncrypted());
        EXPECT_EQ(doc->getEncryptedTabIndex(), 1);
        EXPECT_EQ(alertOn(doc->window()), nullptr);
        EXPECT_TRUE(doc->content()->records()->isEmpty());
        EXPECT_TRUE(doc->content()->password().isEmpty());
        EXPECT_EQ(doc->context()->recordController()->arrangedCount(), 0);
        // While locked, these four commands are all disabled, even with the lock still under way.
        for (const char* action : {"saveDocument", "addRow", "lockDocument", "documentPassword"}) {
            UserInterfaceItem item(QString::fromLatin1(action), 0);
            EXPECT_FALSE(doc->validateUserInterfaceItem(item)) << action;
        }
        if (c.close) {
            // The QPointer shows whether the document really went, even though its lock had not
            // ended.
            QPointer<MyDocument> closed(doc);
            doc->close();
            spin();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_FALSE(closed);
            continue;
        }
        if (c.waitForTheEnd) {
            ASSERT_TRUE(waitForTheLockToEnd(doc));
            // Once the lock has ended, the encrypted form is complete and the crypto engine is
            // released.
            EXPECT_TRUE(doc->file()->encryptedForm().isComplete());
            EXPECT_EQ(doc->file()->myCommonCrypto(), nullptr);
        }
        doc->submitPasswordToDecrypt(kPassword);
        // In the first case the password arrives before the lock has ended. It waits for the lock,
        // so by the time the call returns nothing is under way.
        EXPECT_FALSE(doc->isLockUnderWay());
        EXPECT_FALSE(doc->isEncrypted());
        EXPECT_EQ(recordNames(doc), names);
        EXPECT_FALSE(doc->isDocumentEdited());
        EXPECT_EQ(doc->getEncryptedTabIndex(), 0);
    }
}

// A content that cannot be encrypted (here a record holding a link, which no archive holds)
// is not dropped: the document stays unlocked with every record, and says so; at once or off
// the window alike.
TEST_F(MyDocumentTest, LockThatCannotEncryptLeavesTheDocumentUnlockedWithItsRecords)
{
    for (const bool inBackground : {false, true}) {
        SCOPED_TRACE(inBackground ? "off the window" : "at once");
        const std::size_t before = MyDocument::setRecordsForBackgroundLock(inBackground ? 0 : 1000000);
        MyDocument* doc = savedDocument();
        const QStringList names = recordNames(doc);
        const DictionaryPtr first = doc->content()->records()->at(0).toDictionary();
        // Per the test's comment, the link to a category dictionary makes the content impossible
        // to archive.
        first->insert(QStringLiteral("linked"), Value::linkTo(doc->content()->categories()->at(0).toDictionary()));

        doc->doLockDocument(true);
        if (inBackground) {
            ASSERT_TRUE(waitForTheLockToEnd(doc));
        }
        spin();
        EXPECT_FALSE(doc->isEncrypted());
        EXPECT_EQ(doc->getEncryptedTabIndex(), 0);
        EXPECT_EQ(recordNames(doc), names);
        // The first record must be the very same dictionary object, not an equal copy. The failed
        // lock dropped and rebuilt nothing.
        EXPECT_TRUE(doc->content()->records()->at(0).isSameObject(Value(first)));
        EXPECT_EQ(doc->content()->password(), kPassword);
        EXPECT_EQ(doc->context()->recordController()->arrangedCount(), names.size());
        // The failure alert is answered only after the state checks, so those checks see the
        // document with the alert still up.
        answerAlert(doc, QStringLiteral("The document could not be locked."), kSheetFirstButtonReturn,
                    QStringLiteral("Its content could not be encrypted. Nothing was changed."));

        // Without the link it locks, and unlocks to the same records.
        first->remove(QStringLiteral("linked"));
        // With the link removed, the same document locks and unlocks to the same records.
        doc->doLockDocument(true);
        ASSERT_TRUE(waitForTheLockToEnd(doc));
        ASSERT_TRUE(doc->isEncrypted());
        doc->submitPasswordToDecrypt(kPassword);
        EXPECT_EQ(recordNames(doc), names);
        MyDocument::setRecordsForBackgroundLock(before);
    }
}

TEST_F(MyDocumentTest, LockSavesAnEditedDocumentFirstAndDropsThePlaintext)
{
    MyDocument* doc = savedDocument();
    // An edit not yet in the file.
    doc->performAction(QStringLiteral("addRow"), nullptr);
    spin();
    typeInto(doc->windowParts()->detailPane()->nameField(), QStringLiteral("Unsaved"));
    ASSERT_TRUE(doc->isDocumentEdited());
    ASSERT_TRUE(doc->context()->undoStack()->canUndo());

    doc->doLockDocument(true);
    ASSERT_TRUE(doc->isEncrypted());
    EXPECT_FALSE(doc->isDocumentEdited());
    // Gone: content, password, engine, undo steps, plaintext in the widgets.
    EXPECT_TRUE(doc->content()->records()->isEmpty());
    EXPECT_TRUE(doc->content()->categories()->isEmpty());
    EXPECT_TRUE(doc->content()->emails()->isEmpty());
    EXPECT_TRUE(doc->content()->password().isEmpty());
    EXPECT_EQ(doc->file()->myCommonCrypto(), nullptr);
    EXPECT_EQ(doc->context()->recordController()->arrangedCount(), 0);
    EXPECT_EQ(doc->context()->undoStack()->count(), 0);
    // The name field of the detail pane must not keep the plaintext of the last selected record.
    EXPECT_TRUE(doc->windowParts()->detailPane()->nameField()->text().isEmpty());
    UserInterfaceItem undo(QStringLiteral("undo"), 0);
    EXPECT_FALSE(doc->validateUserInterfaceItem(undo));

    // A second lock changes nothing.
    const QByteArray parts = doc->file()->encryptedForm().records;
    doc->doLockDocument(true);
    doc->lockAutomatically();
    spin();
    EXPECT_EQ(doc->file()->encryptedForm().records, parts);

    // The edit reached the file.
    MyDocument* again = reopen();
    again->submitPasswordToDecrypt(kPassword);
    // The reopened file holds the edit made just before the lock.
    EXPECT_EQ(recordNames(again), (QStringList{"Bank", "Mail", "Shop", "Unsaved"}));

    // The locked document unlocks from its encrypted parts.
    doc->submitPasswordToDecrypt(kPassword);
    EXPECT_FALSE(doc->isEncrypted());
    EXPECT_EQ(recordNames(doc), recordNames(again));
    EXPECT_FALSE(doc->isDocumentEdited());
}

TEST_F(MyDocumentTest, AutomaticLockEndsASheetWithoutAcceptingIt)
{
    MyDocument* doc = savedDocument();
    doc->performAction(QStringLiteral("documentPassword"), nullptr);
    spin();
    QDialog* sheet = doc->decryptEncrypt()->sheet(PasswordSheet::Kind::Change);
    ASSERT_EQ(Sheets::attachedSheet(doc->window()), sheet);
    // The change-password sheet is fully filled in but never accepted.
    field(sheet, "plainPasswordPreviousField")->setText(kPassword);
    field(sheet, "plainPasswordInsertedField")->setText(QStringLiteral("another1"));
    field(sheet, "plainPasswordInsertedRetypeField")->setText(QStringLiteral("another1"));
    doc->lockAutomatically();
    spin();
    // The automatic lock ends the sheet without applying it, so the new password was never set.
    EXPECT_EQ(Sheets::attachedSheet(doc->window()), nullptr);
    EXPECT_TRUE(doc->isEncrypted());
    doc->submitPasswordToDecrypt(kPassword); // the old password still opens it
    EXPECT_FALSE(doc->isEncrypted());
}

TEST_F(MyDocumentTest, AutomaticLockSkipsDocumentsWithoutFileOrPassword)
{
    // A protected document that was never saved has no file for the automatic lock to use. It
    // stays unlocked, and the lock command is disabled.
    MyDocument* untitled = track(newProtectedDocument());
    untitled->lockAutomatically();
    spin();
    EXPECT_FALSE(untitled->isEncrypted());
    UserInterfaceItem lock(QStringLiteral("lockDocument"), 0);
    EXPECT_FALSE(untitled->validateUserInterfaceItem(lock));
}

TEST_F(MyDocumentTest, ManualLockStopsWhenTheSaveFails)
{
    MyDocument* doc = savedDocument();
    doc->performAction(QStringLiteral("addRow"), nullptr);
    spin();
    // The file's folder goes away: the save before the lock cannot be written.
    const QString moved = dir.filePath(QStringLiteral("gone"));
    QDir().mkpath(moved);
    // The path points into a folder that does not exist, so the save the manual lock needs cannot
    // be written.
    doc->setFilePath(dir.filePath(QStringLiteral("missing/passwords.kymo")));
    doc->doLockDocument(true);
    spin();
    // The manual lock stops when its save fails: the document stays unlocked and edited, with its
    // records, and an alert is attached.
    EXPECT_FALSE(doc->isEncrypted());
    EXPECT_FALSE(doc->content()->records()->isEmpty());
    EXPECT_TRUE(doc->isDocumentEdited());
    QMessageBox* box = alertOn(doc->window());
    ASSERT_NE(box, nullptr);
    Sheets::endSheet(doc->window(), 1000);

    // The automatic lock locks all the same and keeps the document marked edited.
    doc->doLockDocument(false);
    EXPECT_TRUE(doc->isEncrypted());
    EXPECT_TRUE(doc->isDocumentEdited());
    doc->submitPasswordToDecrypt(kPassword);
    EXPECT_FALSE(doc->isEncrypted());
    EXPECT_TRUE(doc->isDocumentEdited());
    EXPECT_EQ(doc->content()->records()->size(), 4u);
}

// A document of many megabytes is written as it is made, piece by piece. A write that fails
// midway (here: a file-size limit) is a failed save with the system's reason, and leaves the
// file, the folder and the document as they were; the next save writes every record.
TEST_F(MyDocumentTest, ALargeSaveThatFailsMidwayLeavesTheFileAndTheNextKeepsEveryRecord)
{
    {
        // The large file is built directly with QXCryptoDoc: 10000 records, each note over 900
        // characters. The encoded bytes pass the 8 MiB the assertion checks.
        QXCryptoDoc file;
        file.setPlainPassword(kPassword);
        auto records = Array::create();
        for (int i = 0; i < 10000; ++i)
            records->append(Dictionary::create({{"name", QStringLiteral("Record %1").arg(i)},
                                                {"password", QStringLiteral("pw-%1-\u00e9").arg(i)},
                                                {"note", QString(900, QChar(u'a' + i % 26)) + QString::number(i)}}));
        file.content()->replace(records, Array::create());
        const std::optional<QByteArray> bytes = file.dataOfType();
        ASSERT_TRUE(bytes);
        ASSERT_GT(bytes->size(), 8 * 1024 * 1024); // larger than the writers' blocks
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(*bytes), bytes->size());
    }
    QFile original(path);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    // The original bytes are kept to prove the failed save leaves the file untouched.
    const QByteArray before = original.readAll();
    original.close();

    MyDocument* doc = reopen();
    doc->submitPasswordToDecrypt(kPassword);
    ASSERT_FALSE(doc->isEncrypted());
    doc->editContentToggle();
    doc->performAction(QStringLiteral("addRow"), nullptr);
    spin();
    typeInto(doc->windowParts()->detailPane()->nameField(), QStringLiteral("Added"));
    ASSERT_TRUE(doc->isDocumentEdited());

    // Files of this process may not grow past 2 MiB while it saves.
    rlimit previous{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    // SIGXFSZ is ignored so that a write past the size limit fails with EFBIG instead of ending
    // the process, which is what the signal does by default.
    const auto previousSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = previous;
    // Only the soft limit is lowered, to 2 MiB, well under the file's size, so the save fails
    // midway through its writing.
    limited.rlim_cur = 2 * 1024 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const bool savedWhileLimited = doc->saveDocument();
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousSignal);
    EXPECT_FALSE(savedWhileLimited);
    // The alert names the file and gives the system's text for EFBIG as its reason.
    answerAlert(doc, QStringLiteral("The document \u201Cpasswords.kymo\u201D could not be saved."), 1000,
                QString::fromLocal8Bit(std::strerror(EFBIG)));
    EXPECT_TRUE(doc->isDocumentEdited());
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_TRUE(original.readAll() == before);
    original.close();
    // Hidden files are listed too. Only the document remains, so the failed save left no partial
    // file beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("passwords.kymo")});

    ASSERT_TRUE(doc->saveDocument());
    EXPECT_FALSE(doc->isDocumentEdited());
    MyDocument* again = reopen();
    again->submitPasswordToDecrypt(kPassword);
    ASSERT_FALSE(again->isEncrypted());
    const auto texts = [](MyDocument* d) {
        QStringList all;
        for (const Value& v : *d->content()->records()) {
            const DictionaryPtr r = v.toDictionary();
            all << r->value("name").toString() + '|' + r->value("password").toString() + '|'
                       + r->value("note").toString();
        }
        all.sort();
        return all;
    };
    const QStringList saved = texts(again);
    // The 10000 written records plus "Added" make 10001.
    EXPECT_EQ(saved.size(), 10001);
    // Both lists are sorted before comparing, so record order does not matter, only the name,
    // password and note of each record.
    EXPECT_EQ(saved, texts(doc));
}

TEST_F(MyDocumentTest, ScreenshotOfTheUnlockedWindow)
{
    MyDocument* doc = savedDocument();
    doc->window()->resize(1100, 640);
    spin();
    // The image goes next to the test binary. The test checks only that it was written and is not
    // empty.
    const QString out = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("mydocument_window.png"));
    ASSERT_TRUE(doc->window()->grab().save(out));
    EXPECT_TRUE(QFileInfo(out).size() > 0);
}


// ---------------------------------------------------------------- the window's sheet queue

// Every dialog of the window that is on screen.
QList<QDialog*> visibleDialogs(QWidget* window)
{
    // Used to prove that a queue of sheets shows at most one dialog at a time.
    QList<QDialog*> shown;
    for (QDialog* dialog : window->findChildren<QDialog*>())
        if (dialog->isVisible())
            shown.append(dialog);
    return shown;
}

TEST_F(MyDocumentTest, EverySheetOfTheWindowIsAttachedAndTheAutomaticLockEndsIt)
{
    struct Case {
        const char* command;
        const char* kind; // what the attached sheet is
    };
    // Each command raises a sheet of the given class. inherits() is checked with the name as
    // written here.
    const Case cases[] = {
        {"deleteRow", "QMessageBox"},
        {"lockDocument", "QMessageBox"},
        {"editCategoriesSheet", "CategoryEditorSheet"},
        {"documentPassword", "PasswordSheet"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        MyDocument* doc = savedDocument();
        const qsizetype records = doc->content()->records()->size();
        doc->performAction(QString::fromLatin1(c.command), nullptr);
        spin();
        QDialog* sheet = Sheets::attachedSheet(doc->window());
        ASSERT_NE(sheet, nullptr);
        EXPECT_TRUE(sheet->inherits(c.kind)) << sheet->metaObject()->className();
        // The attached sheet must be the window's only visible dialog.
        EXPECT_EQ(visibleDialogs(doc->window()), QList<QDialog*>{sheet});

        doc->lockAutomatically();
        spin();
        // Ended sheets are deleted later. Sending the deferred deletions first keeps them out of
        // the visibility check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(doc->isEncrypted());
        EXPECT_EQ(Sheets::attachedSheet(doc->window()), nullptr);
        EXPECT_TRUE(visibleDialogs(doc->window()).isEmpty());
        // The sheet was not accepted: the unlocked document is as it was saved.
        doc->submitPasswordToDecrypt(kPassword);
        ASSERT_FALSE(doc->isEncrypted());
        // The record count matches the saved one. Neither the delete nor any other sheet was
        // carried out by the automatic lock.
        EXPECT_EQ(doc->content()->records()->size(), records);
        doc->close();
        spin();
    }
}

TEST_F(MyDocumentTest, ASecondAlertWaitsForTheFirst)
{
    MyDocument* doc = savedDocument();
    doc->performAction(QStringLiteral("deleteRow"), nullptr);
    spin();
    QMessageBox* deleteAlert = alertOn(doc->window());
    ASSERT_NE(deleteAlert, nullptr);
    EXPECT_EQ(deleteAlert->text(), QStringLiteral("Delete Selected Row?"));

    // The lock command's question does not open over it.
    doc->performAction(QStringLiteral("lockDocument"), nullptr);
    spin();
    // The lock question waits in the queue while the delete alert stays the attached one.
    EXPECT_EQ(alertOn(doc->window()), deleteAlert);
    EXPECT_EQ(Sheets::waitingSheetCount(doc->window()), 1);
    EXPECT_EQ(visibleDialogs(doc->window()).size(), 1);

    answerAlert(doc, QStringLiteral("Delete Selected Row?"), kSheetSecondButtonReturn);
    // Once the first alert is answered, the waiting question is attached. The second button on
    // both leaves the row and the unlocked document as they were.
    answerAlert(doc, QStringLiteral("Lock Document back to the crypted state?"), kSheetSecondButtonReturn);
    EXPECT_EQ(Sheets::attachedSheet(doc->window()), nullptr);
    EXPECT_FALSE(doc->isEncrypted());
}

TEST_F(MyDocumentTest, AutomaticLockEndsTheWaitingAlertsWithoutShowingThem)
{
    MyDocument* doc = savedDocument();
    doc->performAction(QStringLiteral("deleteRow"), nullptr);
    doc->performAction(QStringLiteral("lockDocument"), nullptr);
    doc->performAction(QStringLiteral("documentPassword"), nullptr);
    spin();
    // Of the three commands' sheets, one is attached and two wait.
    ASSERT_EQ(Sheets::waitingSheetCount(doc->window()), 2);
    int shownMeanwhile = 0;
    for (QDialog* dialog : doc->window()->findChildren<QDialog*>())
        QObject::connect(dialog, &QDialog::finished, doc, [&] { shownMeanwhile += visibleDialogs(doc->window()).size(); });

    doc->lockAutomatically();
    spin();
    EXPECT_EQ(shownMeanwhile, 0);
    EXPECT_TRUE(doc->isEncrypted());
    EXPECT_EQ(Sheets::attachedSheet(doc->window()), nullptr);
    EXPECT_EQ(Sheets::waitingSheetCount(doc->window()), 0);
    EXPECT_TRUE(visibleDialogs(doc->window()).isEmpty());
}

TEST_F(MyDocumentTest, ADocumentDeletedWithItsWindowStillThereTakesTheWindowFirst)
{
    // As at the end of the program: the document is deleted before the event loop has deleted
    // its window. The window's views must not outlive what they show.
    QPointer<MyDocument> doc = newProtectedDocument();
    doc->performAction(QStringLiteral("addRow"), nullptr);
    spin();
    QPointer<QWidget> window = doc->window();
    ASSERT_TRUE(window);
    // Deleting the document directly must take its window with it, so the QPointer to the window
    // is null at once.
    delete doc.data();
    EXPECT_TRUE(window.isNull());
}
} // namespace

namespace {

using namespace mydocument_testing;

// The application's active state as the document sees it, switched by the test.
class AwayFromTheApplicationTest : public MyDocumentTest {
protected:
    void SetUp() override
    {
        MyDocumentTest::SetUp();
        MyDocument::ApplicationHooks hooks;
        // The hook reads the fixture's active flag. Starting false means the application is away
        // when the lock happens.
        hooks.applicationIsActive = [this] { return active; };
        MyDocument::setApplicationHooks(hooks);
    }
    void TearDown() override
    {
        MyDocumentTest::TearDown();
        // The hooks are reset after the base teardown so later tests see the default application
        // state.
        MyDocument::setApplicationHooks({});
    }
    void comeBack()
    {
        active = true;
        // The state-change signal is what prompts the document to show the alerts it held back
        // while away.
        emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        spin();
    }

    bool active = false;
};

TEST_F(AwayFromTheApplicationTest, AutomaticLockOverAReplacedFileLocksWithoutWritingAndSaysSo)
{
    MyDocument* doc = savedDocument();
    doc->performAction(QStringLiteral("addRow"), nullptr);
    spin();
    const QByteArray theirs = replaceWithAnotherDocument(path);
    // Over a replaced file the automatic lock writes nothing. It locks anyway, keeps the edit
    // marked, and raises no alert while the application is away.
    doc->lockAutomatically();
    spin();
    ASSERT_TRUE(doc->isEncrypted());
    EXPECT_EQ(contentsOf(path), theirs);
    EXPECT_TRUE(doc->isDocumentEdited()); // our edits stay, locked, for the user to decide
    EXPECT_EQ(alertOn(doc->window()), nullptr);

    comeBack();
    QMessageBox* box = alertOn(doc->window());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("The document was locked before its changes could be saved."));
    // The informative text begins with the file-changed message. The added detail after it is not
    // checked.
    EXPECT_TRUE(box->informativeText().startsWith(Document::kFileChangedMessage))
        << box->informativeText().toStdString();
    Sheets::endSheet(doc->window(), kSheetFirstButtonReturn);
    spin();
    // Answering the alert still leaves their file as it is.
    EXPECT_EQ(contentsOf(path), theirs);
}

TEST_F(AwayFromTheApplicationTest, AutomaticLockThatCouldNotSaveTellsOnReturnAndAsksToUnlockAtClose)
{
    MyDocument* doc = savedDocument();
    doc->performAction(QStringLiteral("addRow"), nullptr);
    spin();
    // The file's folder goes away: the save before the lock cannot be written.
    doc->setFilePath(dir.filePath(QStringLiteral("missing/passwords.kymo")));
    doc->lockAutomatically();
    spin();
    ASSERT_TRUE(doc->isEncrypted());
    EXPECT_TRUE(doc->isDocumentEdited());
    EXPECT_EQ(alertOn(doc->window()), nullptr); // nobody is there to read it

    comeBack();
    answerAlert(doc, QStringLiteral("The document was locked before its changes could be saved."), 1000);

    // Closing offers no Save that could not succeed: unlock first, or close without the edits.
    const QString question = QStringLiteral("The document was locked before its changes could be saved.");
    doc->performClose();
    // Answered with 1000, the close does not go on, and the document stays open and locked.
    answerAlert(doc, question, 1000); // Unlock First
    EXPECT_FALSE(doc->isClosing());

    // Unlocked, the edits are there and marked, and the usual question can save them.
    doc->submitPasswordToDecrypt(kPassword);
    ASSERT_FALSE(doc->isEncrypted());
    EXPECT_TRUE(doc->isDocumentEdited());
    EXPECT_EQ(doc->content()->records()->size(), 4u);
    // The path is restored so that the save offered by the usual close question can succeed.
    doc->setFilePath(path);
    doc->performClose();
    spin();
    QMessageBox* save = alertOn(doc->window());
    ASSERT_NE(save, nullptr);
    EXPECT_TRUE(save->text().startsWith(QStringLiteral("Do you want to save the changes"))) << save->text().toStdString();
    Sheets::endSheet(doc->window(), 1000);
    spin();
    // After the save answer the document is closing, and the reopened file holds all four records.
    EXPECT_TRUE(doc->isClosing());
    MyDocument* again = reopen();
    again->submitPasswordToDecrypt(kPassword);
    EXPECT_EQ(again->content()->records()->size(), 4u);
}

TEST_F(AwayFromTheApplicationTest, LockedUnsavedEditsMayBeLetGoOnlyByChoice)
{
    MyDocument* doc = savedDocument();
    doc->performAction(QStringLiteral("addRow"), nullptr);
    spin();
    doc->setFilePath(dir.filePath(QStringLiteral("missing/passwords.kymo")));
    // With the application active during the lock, the alert is shown at once instead of on
    // return.
    active = true; // the user is there when the lock happens: told at once
    doc->lockAutomatically();
    spin();
    answerAlert(doc, QStringLiteral("The document was locked before its changes could be saved."), 1000);
    doc->performClose();
    // Answering with 1001 instead of 1000 lets the close go on without the locked edits.
    answerAlert(doc, QStringLiteral("The document was locked before its changes could be saved."), 1001);
    EXPECT_TRUE(doc->isClosing());
}

TEST_F(AwayFromTheApplicationTest, AutomaticLockThatCannotEncryptLeavesTheDocumentOpenAndSaysSo)
{
    MyDocument* doc = savedDocument();
    // A value nested deeper than any file may hold: the content cannot be archived.
    Value nested{Array::create()};
    // The content is wrapped in 300 nested arrays, deeper than the test's comment says any file
    // may hold.
    for (int depth = 0; depth < 300; ++depth) {
        auto outer = Array::create();
        outer->append(nested);
        nested = Value(outer);
    }
    doc->context()->recordController()->lastSelectedObject()->insert(QStringLiteral("deep"), nested);
    doc->lockAutomatically();
    spin();
    EXPECT_FALSE(doc->isEncrypted());
    EXPECT_EQ(doc->content()->records()->size(), 3u);
    // The failure is not shown while the application is away, and the document keeps its three
    // records, unlocked.
    EXPECT_EQ(alertOn(doc->window()), nullptr);
    comeBack();
    answerAlert(doc, QStringLiteral("The document could not be locked."), 1000,
                QStringLiteral("It was to be locked automatically, but its content could not be encrypted. It stays "
                               "unlocked."));
    // Told once.
    comeBack();
    EXPECT_EQ(alertOn(doc->window()), nullptr);
}

} // namespace
