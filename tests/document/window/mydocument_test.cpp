#include "document/window/mydocument.h"

#include "document/model/user_data_tools.h"
#include "document/window/decrypt_encrypt.h"
#include "document/window/record_detail_pane.h"
#include "document/window/table_layout.h"

#include "document/model/category_management.h"
#include "document/model/document_model_context.h"
#include "document/model/record.h"
#include "document/model/record_management.h"
#include "platform/documents/document_controller.h"
#include "platform/ui/sheets.h"

#include "support/fake_alert_presenter.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QUndoStack>

#include <cmath>

namespace {

const QString kPassword = QStringLiteral("secret1");

void spin()
{
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents();
}

QMessageBox* alertOn(QWidget* window)
{
    return qobject_cast<QMessageBox*>(Sheets::attachedSheet(window));
}

// Answers the alert sheet shown on the window, after checking its message text.
void answerAlert(MyDocument* doc, const QString& message, int code, const QString& informative = QString())
{
    spin();
    QMessageBox* box = alertOn(doc->window());
    ASSERT_NE(box, nullptr) << "no alert; expected: " << message.toStdString();
    EXPECT_EQ(box->text(), message);
    if (!informative.isEmpty()) {
        EXPECT_EQ(box->informativeText(), informative);
    }
    Sheets::endSheet(doc->window(), code);
    spin();
}

QLineEdit* field(QDialog* sheet, const char* name)
{
    return sheet->findChild<QLineEdit*>(QString::fromLatin1(name));
}

// Types into the mandatory sheet and presses its accepting button.
void submitMandatory(MyDocument* doc, const QString& password, const QString& retype)
{
    spin();
    QDialog* sheet = doc->decryptEncrypt()->sheet(PasswordSheet::Kind::Mandatory);
    ASSERT_EQ(Sheets::attachedSheet(doc->window()), sheet);
    field(sheet, "plainPasswordInsertedField")->setText(password);
    field(sheet, "plainPasswordInsertedRetypeField")->setText(retype);
    sheet->findChild<QPushButton*>(QStringLiteral("confirmMandatoryPasswordButton"))->click();
    spin();
}

// A new document with a window, protected by kPassword.
MyDocument* newProtectedDocument()
{
    auto* doc = new MyDocument;
    doc->showWindows();
    spin();
    doc->windowDidBecomeKey();
    submitMandatory(doc, kPassword, kPassword);
    answerAlert(doc, QStringLiteral("Password accepted"), 1000);
    return doc;
}

void typeInto(QLineEdit* lineEdit, const QString& text)
{
    lineEdit->selectAll();
    QTest::keyClicks(lineEdit, text);
}

QStringList recordNames(MyDocument* doc)
{
    QStringList names;
    for (const Value& record : *doc->content()->records())
        names << record.toDictionary()->value(RecordKey::name).toString();
    names.sort();
    return names;
}

class MyDocumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("passwords.kymo"));
    }
    void TearDown() override
    {
        for (const QPointer<MyDocument>& doc : docs)
            if (doc)
                doc->close();
        spin();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    MyDocument* track(MyDocument* doc)
    {
        docs.append(doc);
        return doc;
    }
    // Opens the saved file in a new, locked document with its window.
    MyDocument* reopen()
    {
        auto* doc = track(new MyDocument);
        EXPECT_TRUE(doc->readFromPath(path, MyDocument::kTypeName));
        doc->showWindows();
        spin();
        return doc;
    }
    // A protected document with three records in three categories, saved to `path`.
    MyDocument* savedDocument()
    {
        MyDocument* doc = track(newProtectedDocument());
        doc->categoryManagement()->addNewCategory();
        doc->categoryManagement()->addNewCategory();
        doc->editContentToggle();
        const QStringList names = {QStringLiteral("Bank"), QStringLiteral("Mail"), QStringLiteral("Shop")};
        for (const QString& name : names) {
            doc->performAction(QStringLiteral("addRow"), nullptr);
            spin();
            typeInto(doc->detailPane()->nameField(), name);
        }
        doc->categoryManagement()->categoryWasSet(1);
        EXPECT_TRUE(doc->writeToPath(path, MyDocument::kTypeName, true));
        return doc;
    }

    FakeAlertPresenter alerts; // application-modal alerts would fail the test
    QTemporaryDir dir;
    QString path;
    QList<QPointer<MyDocument>> docs;
};

TEST_F(MyDocumentTest, EndToEndCreateProtectSaveReopenUnlockLock)
{
    // A new document asks for its first password until a valid one is given.
    QPointer<MyDocument> doc = track(new MyDocument);
    doc->showWindows();
    spin();
    doc->windowDidBecomeKey();
    EXPECT_FALSE(doc->isEncrypted());
    submitMandatory(doc, QStringLiteral("abc"), QStringLiteral("abc"));
    answerAlert(doc, QStringLiteral("Password too short"), 1000,
                QStringLiteral("You have to use a password which is at least six character long."));
    // Retry brings the same sheet back with the texts as typed.
    spin();
    ASSERT_EQ(Sheets::attachedSheet(doc->window()), doc->decryptEncrypt()->sheet(PasswordSheet::Kind::Mandatory));
    EXPECT_EQ(field(doc->decryptEncrypt()->sheet(PasswordSheet::Kind::Mandatory), "plainPasswordInsertedField")->text(), QStringLiteral("abc"));
    submitMandatory(doc, QStringLiteral("secret1"), QStringLiteral("secret2"));
    answerAlert(doc, QStringLiteral("Password inserted in the two fields doesn't match"), 1000,
                QStringLiteral("You must insert exactly the same password in the two fields."));
    submitMandatory(doc, kPassword, kPassword);
    answerAlert(doc, QStringLiteral("Password accepted"), 1000,
                QStringLiteral("This password will be used when saving this document.\nData will be stored on disk "
                               "encrypted using a secure algorithm.\n\nNext time, to open this document, this "
                               "password will be required.\nStore your password in a safe place.\nThere is no way, "
                               "even for the developers of this application, to open the document and decrypt the "
                               "data without the right password."));
    EXPECT_EQ(doc->plainPassword(), kPassword);
    EXPECT_TRUE(doc->isDocumentEdited());
    // Failed attempts did not reveal the typed passwords.
    EXPECT_FALSE(doc->decryptEncrypt()->showClearPasswordInInsertPasswordSheet());
    EXPECT_EQ(field(doc->decryptEncrypt()->sheet(PasswordSheet::Kind::Mandatory), "plainPasswordInsertedField")->echoMode(), QLineEdit::Password);
    // It asks only once.
    doc->windowDidBecomeKey();
    spin();
    EXPECT_EQ(Sheets::attachedSheet(doc->window()), nullptr);

    // Two more categories, three records.
    doc->categoryManagement()->addNewCategory();
    doc->categoryManagement()->addNewCategory();
    EXPECT_EQ(doc->content()->categories()->size(), 3u);
    doc->editContentToggle();
    for (const char* name : {"Bank", "Mail", "Shop"}) {
        doc->performAction(QStringLiteral("addRow"), nullptr);
        spin();
        typeInto(doc->detailPane()->nameField(), QString::fromLatin1(name));
    }
    doc->categoryManagement()->categoryWasSet(2); // the selected record ("Shop") into the third category
    ASSERT_EQ(doc->content()->records()->size(), 3u);

    // A layout to find again: a wider name column and the url column shown.
    QTableView* table = doc->myTableView();
    table->setColumnWidth(1, 251);
    doc->performAction(QStringLiteral("switchColumnVisibilityUrl"), nullptr);
    doc->window()->resize(900, 500);
    spin();
    const Rect savedFrame = TableLayout::storedRectFromWindow(doc->window()->geometry());

    ASSERT_TRUE(doc->writeToPath(path, MyDocument::kTypeName, true));
    EXPECT_FALSE(doc->isDocumentEdited());
    doc->close();
    spin();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(doc.isNull());

    // Reopened: locked, small, nothing to write.
    MyDocument* again = reopen();
    EXPECT_TRUE(again->isEncrypted());
    EXPECT_EQ(again->getEncryptedTabIndex(), 1);
    EXPECT_EQ(again->window()->size(), QSize(820, 460));
    EXPECT_FALSE(again->dataOfType(MyDocument::kTypeName).has_value());
    again->windowDidBecomeKey();
    spin();
    EXPECT_EQ(Sheets::attachedSheet(again->window()), nullptr); // no first-password request

    // A wrong password is refused; the document stays locked.
    again->passwordToDecryptField()->setText(QStringLiteral("wrong-password"));
    QTest::keyClick(again->passwordToDecryptField(), Qt::Key_Return);
    answerAlert(again, QStringLiteral("Wrong Password"), 1000,
                QStringLiteral("You inserted a wrong password.\nTo access this document you must insert exactly the "
                               "password used to protect it"));
    EXPECT_TRUE(again->isEncrypted());
    EXPECT_FALSE(again->isDocumentEdited());

    // The right one brings records, categories and layout back.
    again->passwordToDecryptField()->setText(kPassword);
    QTest::keyClick(again->passwordToDecryptField(), Qt::Key_Return);
    spin();
    ASSERT_FALSE(again->isEncrypted());
    EXPECT_EQ(again->getEncryptedTabIndex(), 0);
    EXPECT_TRUE(again->passwordToDecryptField()->text().isEmpty());
    EXPECT_EQ(recordNames(again), (QStringList{"Bank", "Mail", "Shop"}));
    EXPECT_EQ(again->content()->categories()->size(), 3u);
    int linked = 0;
    for (const Value& record : *again->content()->records())
        if (record.toDictionary()->contains(RecordKey::categoryPtr))
            ++linked;
    EXPECT_EQ(linked, 3);
    EXPECT_EQ(again->myTableView()->columnWidth(1), 251);
    EXPECT_FALSE(again->myTableView()->isColumnHidden(2)); // url
    // The stored frame (clamped to the small offscreen screen, whose window frame may shift
    // it by a point or two), not the locked window's 460 points.
    const QRect expected = TableLayout::windowRectFromStored(savedFrame);
    EXPECT_EQ(again->window()->geometry().height(), expected.height());
    EXPECT_NEAR(again->window()->geometry().width(), expected.width(), 2);
    EXPECT_FALSE(again->modernToolbar()->isHidden());
    EXPECT_FALSE(again->isDocumentEdited());
    EXPECT_TRUE(again->dataOfType(MyDocument::kTypeName).has_value());

    // Lock, after the confirmation.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray onDisk = file.readAll();
    file.close();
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
    EXPECT_TRUE(again->modernToolbar()->isHidden());

    // Nothing is written while locked.
    EXPECT_FALSE(again->dataOfType(MyDocument::kTypeName).has_value());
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

TEST_F(MyDocumentTest, CancellingTheFirstPasswordClosesTheNewDocument)
{
    QPointer<MyDocument> doc = new MyDocument;
    doc->showWindows();
    spin();
    doc->windowDidBecomeKey();
    spin();
    ASSERT_EQ(Sheets::attachedSheet(doc->window()), doc->decryptEncrypt()->sheet(PasswordSheet::Kind::Mandatory));
    doc->decryptEncrypt()->sheet(PasswordSheet::Kind::Mandatory)->findChild<QPushButton*>(QStringLiteral("cancelMandatoryPasswordButton"))->click();
    spin();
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
        doc->decryptEncrypt()->endPasswordSheet(PasswordSheet::Kind::Change, kSheetFirstButtonReturn);
        answerAlert(doc, QString::fromLatin1(c.message), 1001); // Cancel
        EXPECT_EQ(doc->plainPassword(), kPassword);
    }
    // Three characters outside the basic plane count as six.
    const QString astral = QString::fromUcs4(U"\U0001F511\U0001F512\U0001F513");
    doc->performAction(QStringLiteral("documentPassword"), nullptr);
    spin();
    field(sheet, "plainPasswordPreviousField")->setText(kPassword);
    field(sheet, "plainPasswordInsertedField")->setText(astral);
    field(sheet, "plainPasswordInsertedRetypeField")->setText(astral);
    doc->decryptEncrypt()->endPasswordSheet(PasswordSheet::Kind::Change, kSheetFirstButtonReturn);
    answerAlert(doc, QStringLiteral("Password changed successfuly"), 1000);
    EXPECT_EQ(doc->plainPassword(), astral);
    EXPECT_TRUE(doc->isDocumentEdited());
    ASSERT_TRUE(doc->saveDocument());

    MyDocument* again = reopen();
    again->submitPasswordToDecrypt(kPassword);
    answerAlert(again, QStringLiteral("Wrong Password"), 1000);
    again->submitPasswordToDecrypt(astral);
    EXPECT_FALSE(again->isEncrypted());
}

TEST_F(MyDocumentTest, EmptyPasswordFieldDoesNothing)
{
    savedDocument();
    MyDocument* doc = reopen();
    QTest::keyClick(doc->passwordToDecryptField(), Qt::Key_Return);
    spin();
    EXPECT_EQ(Sheets::attachedSheet(doc->window()), nullptr);
    EXPECT_TRUE(doc->isEncrypted());
}

// ---------------------------------------------------------------- validation

TEST_F(MyDocumentTest, ValidationTable)
{
    enum { Locked, NoFile, WithFile, NoSelection, StateCount };
    // Four documents, one per state.
    MyDocument* docs[StateCount];
    MyDocument* saved = savedDocument();
    docs[WithFile] = saved;
    docs[Locked] = reopen();
    docs[NoFile] = track(newProtectedDocument());
    docs[NoFile]->performAction(QStringLiteral("addRow"), nullptr);
    docs[NoSelection] = reopen();
    docs[NoSelection]->submitPasswordToDecrypt(kPassword);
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
        {"exportToTextFile", {false, true, true, true}},
        {"editContentToggle", {false, true, true, true}},
        {"switchColumnVisibilityUrl", {false, true, true, true}},
        {"switchColumnVisibilityUsageCount", {false, true, true, true}},
        {"undo", {false, true, true, false}},
    };
    const char* stateNames[] = {"locked", "no file", "with file", "no selection"};
    for (const Row& row : rows) {
        for (int s = 0; s < StateCount; ++s) {
            UserInterfaceItem item(QString::fromLatin1(row.action), 0);
            EXPECT_EQ(docs[s]->validateUserInterfaceItem(item), row.enabled[s])
                << row.action << " when " << stateNames[s];
        }
    }
    // Column switches are checked when their column shows.
    UserInterfaceItem url(QStringLiteral("switchColumnVisibilityUrl"), 0);
    docs[WithFile]->validateUserInterfaceItem(url);
    EXPECT_TRUE(url.checkedWasSet());
    EXPECT_FALSE(url.isChecked()); // the preset hides it
    UserInterfaceItem usage(QStringLiteral("switchColumnVisibilityUsageCount"), 0);
    docs[WithFile]->validateUserInterfaceItem(usage);
    EXPECT_TRUE(usage.isChecked());
}

// ---------------------------------------------------------------- locking

TEST_F(MyDocumentTest, LockSavesAnEditedDocumentFirstAndDropsThePlaintext)
{
    MyDocument* doc = savedDocument();
    // An edit not yet in the file.
    doc->performAction(QStringLiteral("addRow"), nullptr);
    spin();
    typeInto(doc->detailPane()->nameField(), QStringLiteral("Unsaved"));
    ASSERT_TRUE(doc->isDocumentEdited());
    ASSERT_TRUE(doc->context()->undoStack()->canUndo());

    doc->doLockDocument(true);
    ASSERT_TRUE(doc->isEncrypted());
    EXPECT_FALSE(doc->isDocumentEdited());
    // Gone: content, password, engine, undo steps, plaintext in the widgets.
    EXPECT_TRUE(doc->content()->records()->isEmpty());
    EXPECT_TRUE(doc->content()->categories()->isEmpty());
    EXPECT_TRUE(doc->content()->emails()->isEmpty());
    EXPECT_TRUE(doc->plainPassword().isEmpty());
    EXPECT_EQ(doc->myCommonCrypto(), nullptr);
    EXPECT_EQ(doc->context()->recordController()->arrangedCount(), 0);
    EXPECT_EQ(doc->context()->undoStack()->count(), 0);
    EXPECT_TRUE(doc->detailPane()->nameField()->text().isEmpty());
    UserInterfaceItem undo(QStringLiteral("undo"), 0);
    EXPECT_FALSE(doc->validateUserInterfaceItem(undo));

    // A second lock changes nothing.
    const QByteArray parts = doc->encryptedForm().records;
    doc->doLockDocument(true);
    doc->lockAutomatically();
    spin();
    EXPECT_EQ(doc->encryptedForm().records, parts);

    // The edit reached the file.
    MyDocument* again = reopen();
    again->submitPasswordToDecrypt(kPassword);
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
    field(sheet, "plainPasswordPreviousField")->setText(kPassword);
    field(sheet, "plainPasswordInsertedField")->setText(QStringLiteral("another1"));
    field(sheet, "plainPasswordInsertedRetypeField")->setText(QStringLiteral("another1"));
    doc->lockAutomatically();
    spin();
    EXPECT_EQ(Sheets::attachedSheet(doc->window()), nullptr);
    EXPECT_TRUE(doc->isEncrypted());
    doc->submitPasswordToDecrypt(kPassword); // the old password still opens it
    EXPECT_FALSE(doc->isEncrypted());
}

TEST_F(MyDocumentTest, AutomaticLockSkipsDocumentsWithoutFileOrPassword)
{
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
    doc->setFilePath(dir.filePath(QStringLiteral("missing/passwords.kymo")));
    doc->doLockDocument(true);
    spin();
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

// ---------------------------------------------------------------- drops and frames

TEST_F(MyDocumentTest, DropsNeedAnUnlockedDocumentAndASelectedRecord)
{
    MyDocument* doc = savedDocument();
    const DictionaryPtr record = doc->context()->recordController()->lastSelectedObject();
    ASSERT_TRUE(record);
    doc->userDataTools()->dropFilePath(dir.filePath(QStringLiteral("no-such-file")));
    EXPECT_EQ(record->value(RecordKey::url).toString(), QString());
    EXPECT_FALSE(doc->isDocumentEdited());

    const double before = record->value(RecordKey::modificationDate).toDate().secondsSince2001;
    QTest::qWait(20);
    doc->userDataTools()->dropFilePath(path);
    EXPECT_EQ(record->value(RecordKey::url).toString(), QStringLiteral("file://") + path);
    EXPECT_TRUE(doc->isDocumentEdited());
    EXPECT_GT(record->value(RecordKey::modificationDate).toDate().secondsSince2001, before);

    doc->userDataTools()->dropUrl(QStringLiteral("http://example.org/"));
    EXPECT_EQ(record->value(RecordKey::url).toString(), QStringLiteral("http://example.org/"));

    doc->context()->recordController()->setAvoidsEmptySelection(false);
    doc->context()->recordController()->setSelectionIndexes({});
    doc->userDataTools()->dropUrl(QStringLiteral("http://other.org/"));
    EXPECT_EQ(record->value(RecordKey::url).toString(), QStringLiteral("http://example.org/"));

    ASSERT_TRUE(doc->saveDocument());
    doc->doLockDocument(true);
    doc->userDataTools()->dropUrl(QStringLiteral("http://other.org/"));
    EXPECT_FALSE(doc->isDocumentEdited());
}

TEST_F(MyDocumentTest, StoredFramesAreClampedToTheScreen)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const Rect huge{-5.0e6, 9.0e6, 9.0e6, 9.0e6};
    const QRect r = TableLayout::windowRectFromStored(huge);
    EXPECT_TRUE(area.contains(r) || r.width() >= area.width()) << r.x() << "," << r.y();
    EXPECT_LE(r.height(), std::max(area.height(), int(TableLayout::kLockedHeight)));
    EXPECT_FALSE(TableLayout::windowRectFromStored(Rect{0, 0, 0, 0}).isValid());
    EXPECT_FALSE(TableLayout::windowRectFromStored(Rect{0, 0, std::nan(""), 500}).isValid());
    // A frame that fits comes back where it was stored.
    const QRect inside(area.x() + 10, area.y() + 20, TableLayout::kLockedWidth, TableLayout::kLockedHeight);
    if (area.width() >= inside.width() + 10 && area.height() >= inside.height() + 20) {
        EXPECT_EQ(TableLayout::windowRectFromStored(TableLayout::storedRectFromWindow(inside)), inside);
    }
}

// ---------------------------------------------------------------- screenshot

TEST_F(MyDocumentTest, ScreenshotOfTheUnlockedWindow)
{
    MyDocument* doc = savedDocument();
    doc->window()->resize(1100, 640);
    spin();
    const QString out = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("mydocument_window.png"));
    ASSERT_TRUE(doc->window()->grab().save(out));
    EXPECT_TRUE(QFileInfo(out).size() > 0);
}

} // namespace
