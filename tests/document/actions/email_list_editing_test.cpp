#include "document/actions/email_list_editing.h"

#include <gtest/gtest.h>

namespace {

class EmailListEditingTest : public ::testing::Test {
protected:
    ArrayPtr list = Array::create();
    ArrayController controller;
    QUndoStack undoStack;
    int edits = 0;
    bool editable = true;
    Date clock = Date(700000000.0);
    std::unique_ptr<EmailListEditing> editing;

    void SetUp() override
    {
        controller.setContent(list);
        EmailListEditing::Hooks hooks;
        hooks.markEdited = [this] { ++edits; };
        hooks.isEditable = [this] { return editable; };
        hooks.now = [this] { return clock; };
        editing = std::make_unique<EmailListEditing>(&controller, &undoStack, std::move(hooks));
    }

    DictionaryPtr entryAt(std::size_t i) const { return list->value(i).toDictionary(); }
};

TEST_F(EmailListEditingTest, NewEntryUndoAndRedo)
{
    editing->newEmailInEmailList();
    ASSERT_EQ(list->size(), 1u);
    const DictionaryPtr entry = entryAt(0);
    EXPECT_EQ(entry->keys(), (QStringList{QStringLiteral("email"), QStringLiteral("creationDate")}));
    EXPECT_EQ(entry->value(EmailListEntryKey::email).toString(), EmailListEditing::kPlaceholderAddress);
    EXPECT_EQ(entry->value(EmailListEntryKey::creationDate).toDate(), clock);
    EXPECT_EQ(undoStack.undoText(), QStringLiteral("Add Email"));
    EXPECT_EQ(edits, 1);

    undoStack.undo();
    EXPECT_TRUE(list->isEmpty());
    EXPECT_EQ(edits, 2);
    undoStack.redo();
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ(entryAt(0), entry); // the same entry, not a copy
    EXPECT_EQ(edits, 3);
}

TEST_F(EmailListEditingTest, DeletionUndoneRestoresTheSameEntryAtTheEnd)
{
    editing->newEmailInEmailList();
    editing->newEmailInEmailList();
    const DictionaryPtr first = entryAt(0);
    controller.setSelectedObjects({first});
    edits = 0;

    editing->deleteEmailInEmailList();
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ(undoStack.undoText(), QStringLiteral("Delete Email"));
    EXPECT_EQ(edits, 1);

    undoStack.undo();
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ(entryAt(1), first);
    EXPECT_EQ(first->value(EmailListEntryKey::creationDate).toDate(), clock);
    EXPECT_EQ(edits, 2);
}

TEST_F(EmailListEditingTest, DeleteWithoutSelectionAndLockedListChangeNothing)
{
    editing->deleteEmailInEmailList();
    EXPECT_EQ(undoStack.count(), 0);

    editable = false;
    editing->newEmailInEmailList();
    EXPECT_TRUE(list->isEmpty());
    EXPECT_EQ(edits, 0);
}

TEST_F(EmailListEditingTest, EditedAddressMarksEditedOnlyWhenChangedAndFillsThePopUp)
{
    editing->newEmailInEmailList();
    editing->newEmailInEmailList();
    edits = 0;
    editing->emailEdited(entryAt(0), QStringLiteral("me@example.org"));
    editing->emailEdited(entryAt(0), QStringLiteral("me@example.org"));
    editing->emailEdited(entryAt(1), QString());
    EXPECT_EQ(edits, 2);
    EXPECT_EQ(editing->addresses(), QStringList{QStringLiteral("me@example.org")});
}

} // namespace
