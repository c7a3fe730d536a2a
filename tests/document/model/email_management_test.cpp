/*
 * Tests a document's e-mail address list through its sheet and its pop-up menu. It covers adding,
 * editing and deleting entries with undo and redo, saving the list with the file, and leaving the
 * document unedited when an address is set to its current value. It also checks that picking an
 * address fills the selected record's email field and that locking closes the sheet and shuts
 * every way of changing the list. Two helpers support the tests: one reads the stored addresses
 * from the document's content, and one types into the sheet's table model. Each test starts from
 * the fixture's saved document and spins the event loop after opening or closing a sheet before
 * checking what is attached to the window.
 */
#include "document/window/mydocument_fixture.h"
#include "document/model/email_management.h"
#include "document/window/email_list_sheet.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QMenu>
#include <QToolButton>

namespace {

using namespace mydocument_testing;

// Reads each entry's address, in stored order, from the document's content rather than from the
// sheet, so the tests see what a save would write.
QStringList listed(MyDocument* doc)
{
    QStringList addresses;
    for (const Value& entry : *doc->content()->emails())
        addresses << entry.toDictionary()->value(EmailListEntryKey::email).toString();
    return addresses;
}

// Types an address into the sheet's table, as the user edits a cell.
void editAddress(EmailListSheet* sheet, int row, const QString& address)
{
    QAbstractItemModel* model = sheet->emailTable()->model();
    // Checking the editable flag first makes a read-only cell fail here instead of setData's
    // refusal hiding the cause; a failed ASSERT returns only from this helper.
    ASSERT_TRUE(model->flags(model->index(row, 0)) & Qt::ItemIsEditable);
    ASSERT_TRUE(model->setData(model->index(row, 0), address, Qt::EditRole));
}

TEST_F(MyDocumentTest, EmailListSheetAddsEditsAndDeletesWithUndo)
{
    MyDocument* doc = savedDocument();
    ASSERT_FALSE(doc->isDocumentEdited());
    UserInterfaceItem list(QStringLiteral("emailListSheet"), 0);
    EXPECT_TRUE(doc->validateUserInterfaceItem(list));
    doc->performAction(QStringLiteral("emailListSheet"), nullptr);
    spin();
    EmailListSheet* sheet = doc->windowParts()->emailListSheet();
    ASSERT_EQ(Sheets::attachedSheet(doc->window()), sheet);
    EXPECT_FALSE(sheet->deleteButton()->isEnabled());

    // A fixed clock lets the creation date be compared exactly: the new entry must carry 800000000
    // seconds since 2001.
    const Date now{800000000.0};
    doc->context()->setClock([now] { return now; });
    sheet->newButton()->click();
    ASSERT_EQ(listed(doc), QStringList{EmailListEditing::kPlaceholderAddress});
    const DictionaryPtr first = doc->content()->emails()->at(0).toDictionary();
    EXPECT_EQ(first->value(EmailListEntryKey::creationDate).toDate().secondsSince2001, now.secondsSince2001);
    // Two keys, the placeholder address and the creation date, are all a new entry holds.
    EXPECT_EQ(first->size(), 2);
    EXPECT_TRUE(doc->isDocumentEdited());
    EXPECT_EQ(doc->context()->undoStack()->undoText(), QStringLiteral("Add Email"));
    EXPECT_TRUE(sheet->deleteButton()->isEnabled());

    editAddress(sheet, 0, QStringLiteral("me@example.org"));
    sheet->newButton()->click();
    editAddress(sheet, 1, QStringLiteral("work@example.org"));
    EXPECT_EQ(listed(doc), (QStringList{QStringLiteral("me@example.org"), QStringLiteral("work@example.org")}));

    // The first entry selected and deleted; the undo brings the very entry back, at the end.
    doc->context()->emailController()->setSelectedObjects({first});
    // The first entry, selected through the controller, is the one removed, leaving only the
    // second address.
    sheet->deleteButton()->click();
    EXPECT_EQ(listed(doc), QStringList{QStringLiteral("work@example.org")});
    EXPECT_EQ(doc->context()->undoStack()->undoText(), QStringLiteral("Delete Email"));
    sheet->doneButton()->click();
    spin();
    EXPECT_EQ(Sheets::attachedSheet(doc->window()), nullptr);

    doc->performAction(QStringLiteral("undo"), nullptr);
    // Undo puts the deleted entry back after the remaining one, not at its old index, and the next
    // check shows it is the same dictionary object.
    EXPECT_EQ(listed(doc), (QStringList{QStringLiteral("work@example.org"), QStringLiteral("me@example.org")}));
    EXPECT_EQ(doc->content()->emails()->at(1).toDictionary().get(), first.get());
    doc->performAction(QStringLiteral("redo"), nullptr);
    EXPECT_EQ(listed(doc), QStringList{QStringLiteral("work@example.org")});

    // The list is part of the file.
    ASSERT_TRUE(doc->saveDocument());
    // The reopened file is encrypted, so the password is submitted before its list is read.
    MyDocument* again = reopen();
    again->submitPasswordToDecrypt(kPassword);
    EXPECT_EQ(listed(again), QStringList{QStringLiteral("work@example.org")});
}

TEST_F(MyDocumentTest, AnUnchangedAddressLeavesTheDocumentUnedited)
{
    MyDocument* doc = savedDocument();
    doc->performAction(QStringLiteral("emailListSheet"), nullptr);
    spin();
    EmailListSheet* sheet = doc->windowParts()->emailListSheet();
    sheet->newButton()->click();
    ASSERT_TRUE(doc->saveDocument());
    ASSERT_FALSE(doc->isDocumentEdited());
    // Writing the value the cell already holds must not mark the freshly saved document as edited.
    editAddress(sheet, 0, EmailListEditing::kPlaceholderAddress);
    EXPECT_FALSE(doc->isDocumentEdited());
    editAddress(sheet, 0, QStringLiteral("x@example.org"));
    EXPECT_TRUE(doc->isDocumentEdited());
    // Escape ends the sheet as Done does.
    sheet->reject();
    spin();
    EXPECT_EQ(Sheets::attachedSheet(doc->window()), nullptr);
}

TEST_F(MyDocumentTest, EmailPopupOffersTheListAndFillsTheRecord)
{
    MyDocument* doc = savedDocument();
    doc->performAction(QStringLiteral("emailListSheet"), nullptr);
    spin();
    EmailListSheet* sheet = doc->windowParts()->emailListSheet();
    sheet->newButton()->click();
    // The ampersand here checks the menu's escaping: the action's text must read "R&&D", since a
    // single & in a menu item would mark a shortcut letter.
    editAddress(sheet, 0, QStringLiteral("R&D <rd@example.org>"));
    sheet->newButton()->click();
    editAddress(sheet, 1, QStringLiteral("me@example.org"));
    sheet->doneButton()->click();
    spin();
    ASSERT_TRUE(doc->saveDocument());

    auto* button = doc->window()->findChild<QToolButton*>(QStringLiteral("emailPopupButton"));
    ASSERT_NE(button, nullptr);
    QMenu* menu = button->menu();
    ASSERT_NE(menu, nullptr);
    // Outside edit mode the record's fields, and so the pop-up, cannot change it.
    EXPECT_TRUE(doc->context()->isEditable()); // left on by savedDocument
    doc->editContentToggle();
    EXPECT_FALSE(button->isEnabled());
    doc->editContentToggle();
    EXPECT_TRUE(button->isEnabled());

    // The menu's actions are read only after aboutToShow is emitted, when the current list is
    // offered.
    emit menu->aboutToShow();
    const QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items.at(0)->text(), QStringLiteral("R&&D <rd@example.org>"));
    items.at(1)->trigger();
    const DictionaryPtr record = doc->context()->recordController()->lastSelectedObject();
    EXPECT_EQ(record->value(RecordKey::email).toString(), QStringLiteral("me@example.org"));
    EXPECT_EQ(doc->window()->findChild<QLineEdit*>(QStringLiteral("emailField"))->text(),
              QStringLiteral("me@example.org"));
    EXPECT_EQ(doc->recordManagement()->lengthOfEmailField(), 14);
    EXPECT_TRUE(doc->isDocumentEdited());
    items.at(0)->trigger();
    EXPECT_EQ(record->value(RecordKey::email).toString(), QStringLiteral("R&D <rd@example.org>"));

    // An empty list offers nothing to choose.
    MyDocument* fresh = track(newProtectedDocument());
    QMenu* empty = fresh->window()->findChild<QToolButton*>(QStringLiteral("emailPopupButton"))->menu();
    emit empty->aboutToShow();
    // With no addresses the menu still holds one action, and it is disabled.
    ASSERT_EQ(empty->actions().size(), 1);
    EXPECT_FALSE(empty->actions().first()->isEnabled());
}

TEST_F(MyDocumentTest, EmailListWaitsForTheUnlockAndGoesWithTheLock)
{
    MyDocument* doc = savedDocument();
    doc->performAction(QStringLiteral("emailListSheet"), nullptr);
    spin();
    ASSERT_EQ(Sheets::attachedSheet(doc->window()), doc->windowParts()->emailListSheet());
    // Locking closes the open sheet.
    doc->lockAutomatically();
    spin();
    ASSERT_TRUE(doc->isEncrypted());
    EXPECT_EQ(Sheets::attachedSheet(doc->window()), nullptr);

    UserInterfaceItem list(QStringLiteral("emailListSheet"), 0);
    // While locked, every route is tried: the command, adding a new entry and inserting from the
    // pop-up; none opens a sheet, stores an address or marks the document edited.
    EXPECT_FALSE(doc->validateUserInterfaceItem(list));
    doc->performAction(QStringLiteral("emailListSheet"), nullptr);
    doc->emailManagement()->newEmailInEmailList();
    doc->emailManagement()->insertEmailFromPopup(QStringLiteral("x@example.org"));
    spin();
    EXPECT_EQ(Sheets::attachedSheet(doc->window()), nullptr);
    EXPECT_TRUE(doc->content()->emails()->isEmpty());
    // The addresses offered by the management object are empty too, not only the stored content.
    EXPECT_TRUE(doc->emailManagement()->addresses().isEmpty());
    EXPECT_FALSE(doc->isDocumentEdited());
}

} // namespace
