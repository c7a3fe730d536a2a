#include "support/application_fixture.h"

#include "platform/ui/standard_commands.h"

#include <QAction>

namespace {

using namespace application_testing;

class QuitTest : public ApplicationTest {
public:
    void SetUp() override
    {
        ApplicationTest::SetUp();
        defaults->setInteger(DefaultsKey::StartupActionTag, 4);
        delegate->launch({});
        spin();
    }
    // A saved file opened as the user does, unlocked.
    MyDocument* openUnlocked(const QString& file)
    {
        controller.openDocumentWithContentsOfPath(file, true);
        spin();
        auto* doc = qobject_cast<MyDocument*>(controller.documentForPath(file));
        EXPECT_NE(doc, nullptr);
        if (doc)
            doc->submitPasswordToDecrypt(kPassword);
        spin();
        return doc;
    }
    static void addRecord(MyDocument* doc)
    {
        doc->performAction(QStringLiteral("addRow"), nullptr);
        spin();
    }
    // File > Quit (Ctrl+Q) of a document window.
    static void quitFrom(MyDocument* doc)
    {
        QAction* quit = doc->commandSet()->action(StandardCommand::terminate);
        ASSERT_NE(quit, nullptr);
        EXPECT_EQ(quit->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
        quit->trigger();
        spin();
    }
    static QString saveQuestion(const QString& name)
    {
        return QStringLiteral("Do you want to save the changes made to the document \u201C%1\u201D?").arg(name);
    }
};

TEST_F(QuitTest, CancelOnAnyQuestionLeavesEveryWindowAsItWasAndNothingClosesBeforeTheLastAnswer)
{
    MyDocument* saved = openUnlocked(savedFile(QStringLiteral("saved.kymo")));
    const QString editedFile = savedFile(QStringLiteral("edited.kymo"));
    MyDocument* edited = openUnlocked(editedFile);
    ASSERT_TRUE(saved && edited);
    addRecord(edited);
    MyDocument* untitled = newProtectedDocument();
    controller.addDocument(untitled);
    addRecord(untitled);
    ASSERT_FALSE(saved->isDocumentEdited());
    ASSERT_TRUE(edited->isDocumentEdited());
    ASSERT_TRUE(untitled->isDocumentEdited());
    const QStringList all = {QStringLiteral("saved.kymo"), QStringLiteral("edited.kymo"), QStringLiteral("Untitled")};
    ASSERT_EQ(openDocuments(), all);

    // Each question leaves every window open; Cancel on the last one keeps them all as they were.
    quitFrom(saved);
    EXPECT_EQ(openDocuments(), all);
    answerAlert(edited, saveQuestion(QStringLiteral("edited.kymo")), kSheetThirdButtonReturn); // Don't Save
    EXPECT_EQ(openDocuments(), all);
    EXPECT_TRUE(saved->window()->isVisible());
    answerAlert(untitled, saveQuestion(QStringLiteral("Untitled")), kSheetSecondButtonReturn); // Cancel
    EXPECT_EQ(delegate->quitRequests, 0);
    EXPECT_EQ(openDocuments(), all);
    for (MyDocument* doc : {saved, edited, untitled}) {
        EXPECT_TRUE(doc->window()->isVisible());
        EXPECT_EQ(Sheets::attachedSheet(doc->window()), nullptr);
        EXPECT_FALSE(doc->isEncrypted());
    }
    EXPECT_TRUE(edited->isDocumentEdited());
    EXPECT_TRUE(untitled->isDocumentEdited());
    EXPECT_FALSE(startWindowShown());

    // Quit again, answered to the end: everything closes, and only then, once the saves are done.
    quitFrom(untitled);
    answerAlert(edited, saveQuestion(QStringLiteral("edited.kymo")), kSheetFirstButtonReturn); // Save
    EXPECT_FALSE(edited->isDocumentEdited());
    EXPECT_EQ(openDocuments(), all);
    answerAlert(untitled, saveQuestion(QStringLiteral("Untitled")), kSheetThirdButtonReturn); // Don't Save
    EXPECT_EQ(delegate->quitRequests, 1);
    EXPECT_TRUE(controller.documents().isEmpty());
    MyDocument* again = track(new MyDocument);
    ASSERT_TRUE(again->readFromPath(editedFile, MyDocument::kTypeName));
    again->submitPasswordToDecrypt(kPassword);
    EXPECT_EQ(again->content()->records()->size(), 2u);
}

} // namespace
