// Keys of the document window that must do what they say: Undo and Redo while the e-mail
// list's sheet is up, and a wrong password selected in the locked window's field so that what
// the user types next replaces it.

#include "document/window/mydocument_fixture.h"

#include "document/document_commands.h"
#include "document/window/email_list_sheet.h"
#include "platform/ui/commands.h"
#include "platform/ui/standard_commands.h"

#include <QApplication>

namespace {

using namespace mydocument_testing;

// Undo and Redo with their keys, as the application registers them, for the life of the object.
class UndoKeysRegistered {
public:
    UndoKeysRegistered()
    {
        CommandRegistry& registry = CommandRegistry::shared();
        for (const QString& name : {StandardCommand::undo, StandardCommand::redo})
            if (const CommandDescriptor* descriptor = registry.command(name))
                m_saved.append(*descriptor);
        registry.registerCommand({StandardCommand::undo, QStringLiteral("Undo"), QKeySequence::Undo});
        registry.registerCommand({StandardCommand::redo, QStringLiteral("Redo"), QKeySequence::Redo});
    }
    ~UndoKeysRegistered()
    {
        for (const CommandDescriptor& descriptor : m_saved)
            CommandRegistry::shared().registerCommand(descriptor);
    }

private:
    QList<CommandDescriptor> m_saved;
};

using WindowKeysTest = MyDocumentTest;

TEST_F(WindowKeysTest, UndoAndRedoKeysWorkWhileTheEmailListIsUp)
{
    UndoKeysRegistered keys;
    MyDocument* doc = savedDocument();
    ArrayController* emails = doc->context()->emailController();
    doc->performAction(DocumentCommand::emailListSheet, nullptr);
    spin();
    EmailListSheet* sheet = doc->windowParts()->emailListSheet();
    ASSERT_EQ(Sheets::attachedSheet(doc->window()), sheet);
    sheet->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));

    // A new entry opens its address for typing: there Ctrl+Z is the field's own.
    sheet->newButton()->click();
    spin();
    ASSERT_EQ(emails->arrangedCount(), 1);
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(editor, sheet->emailTable());
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    spin();
    EXPECT_EQ(emails->arrangedCount(), 1);
    QTest::keyClick(editor, Qt::Key_Return);
    spin();

    // In the list, the keys undo and redo the document's steps, as Edit > Undo does.
    QTableView* table = sheet->emailTable();
    table->setFocus();
    QTest::keySequence(table, QKeySequence(QKeySequence::Undo));
    spin();
    EXPECT_EQ(emails->arrangedCount(), 0);
    QTest::keySequence(table, QKeySequence(QKeySequence::Redo));
    spin();
    EXPECT_EQ(emails->arrangedCount(), 1);
    EXPECT_EQ(Sheets::attachedSheet(doc->window()), sheet); // the sheet stays up
    sheet->doneButton()->click();
    spin();
}

TEST_F(WindowKeysTest, AWrongPasswordIsSelectedSoThatTheNextTypingReplacesIt)
{
    savedDocument();
    MyDocument* doc = reopen();
    QLineEdit* field = doc->windowParts()->passwordToDecryptField();
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("wrong-password"));
    QTest::keyClick(field, Qt::Key_Return);
    answerAlert(doc, QStringLiteral("Wrong Password"), 1000);
    ASSERT_TRUE(doc->isEncrypted());
    EXPECT_EQ(field->selectedText().size(), QStringLiteral("wrong-password").size());
    EXPECT_EQ(field->selectionStart(), 0);

    // The right password typed next replaces the wrong one and unlocks.
    QTest::keyClicks(field, kPassword);
    QTest::keyClick(field, Qt::Key_Return);
    spin();
    EXPECT_FALSE(doc->isEncrypted());
}

} // namespace
