#include "support/application_fixture.h"

#include "platform/ui/standard_commands.h"
#include "support/timer_fire.h"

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

// While the quit waits for the answer on another window, the documents that have already said
// they may close write nothing, whatever their autosave delay says: the one answered "Don't
// Save" keeps its file as it was (also once it closes), the one answered "Save" (and then
// edited again) keeps what the save wrote. A Cancel makes them ordinary edited documents again,
// whose autosaves write as usual.
TEST_F(QuitTest, DocumentsThatAgreedToCloseAreNotAutosavedUntilTheQuitEnds)
{
    controller.setAutosavingDelay(20);
    const QString discardedFile = savedFile(QStringLiteral("discarded.kymo"));
    const QString savedFirstFile = savedFile(QStringLiteral("savedfirst.kymo"));
    MyDocument* discarded = openUnlocked(discardedFile);
    MyDocument* savedFirst = openUnlocked(savedFirstFile);
    ASSERT_TRUE(discarded && savedFirst);
    MyDocument* untitled = newProtectedDocument();
    controller.addDocument(untitled);
    addRecord(untitled);
    const QStringList all = {QStringLiteral("discarded.kymo"), QStringLiteral("savedfirst.kymo"),
                             QStringLiteral("Untitled")};
    ASSERT_EQ(openDocuments(), all);

    for (const bool cancelled : {true, false}) {
        SCOPED_TRACE(cancelled ? "quit cancelled" : "quit answered to the end");
        addRecord(discarded);
        addRecord(savedFirst);
        ASSERT_TRUE(discarded->isAutosaveScheduled());
        ASSERT_TRUE(savedFirst->isAutosaveScheduled());

        quitFrom(untitled);
        answerAlert(discarded, saveQuestion(QStringLiteral("discarded.kymo")), kSheetThirdButtonReturn); // Don't Save
        answerAlert(savedFirst, saveQuestion(QStringLiteral("savedfirst.kymo")), kSheetFirstButtonReturn); // Save
        ASSERT_FALSE(savedFirst->isDocumentEdited());
        ASSERT_NE(Sheets::attachedSheet(untitled->window()), nullptr); // the user thinks it over
        const QByteArray discardedBytes = contentsOf(discardedFile);
        const QByteArray savedBytes = contentsOf(savedFirstFile);
        addRecord(savedFirst); // edited again meanwhile

        // Their autosave delays run out, more than once, while the last question is up.
        for (int fire = 0; fire < 2; ++fire) {
            for (MyDocument* doc : {discarded, savedFirst}) {
                fireTimer(doc->autosaveTimer());
                spin();
            }
        }
        EXPECT_TRUE(contentsOf(discardedFile) == discardedBytes) << "written while it agreed to close";
        EXPECT_TRUE(contentsOf(savedFirstFile) == savedBytes) << "written while it agreed to close";
        EXPECT_TRUE(discarded->isDocumentEdited());
        EXPECT_TRUE(savedFirst->isDocumentEdited());
        EXPECT_FALSE(savedFirst->isAutosaveScheduled());
        EXPECT_EQ(openDocuments(), all);

        if (!cancelled) {
            // Don't Save on the last one, then on the one edited since its Save (asked again): all
            // close, and what they did not save stays unsaved.
            answerAlert(untitled, saveQuestion(QStringLiteral("Untitled")), kSheetThirdButtonReturn);
            EXPECT_EQ(openDocuments(), all);
            answerAlert(savedFirst, saveQuestion(QStringLiteral("savedfirst.kymo")), kSheetThirdButtonReturn);
            EXPECT_EQ(delegate->quitRequests, 1);
            EXPECT_TRUE(controller.documents().isEmpty());
            EXPECT_TRUE(contentsOf(discardedFile) == discardedBytes) << "written while it agreed to close";
            EXPECT_TRUE(contentsOf(savedFirstFile) == savedBytes) << "written while it agreed to close";
            break;
        }

        // Cancel: nothing closes, and each edited document autosaves again after its delay.
        answerAlert(untitled, saveQuestion(QStringLiteral("Untitled")), kSheetSecondButtonReturn);
        EXPECT_EQ(delegate->quitRequests, 0);
        EXPECT_EQ(openDocuments(), all);
        for (MyDocument* doc : {discarded, savedFirst}) {
            SCOPED_TRACE(doc->displayName().toStdString());
            EXPECT_TRUE(doc->isDocumentEdited());
            EXPECT_TRUE(doc->isAutosaveScheduled());
            fireTimer(doc->autosaveTimer());
            spin();
            EXPECT_FALSE(doc->isDocumentEdited());
        }
        EXPECT_FALSE(contentsOf(discardedFile) == discardedBytes) << "not autosaved";
        EXPECT_FALSE(contentsOf(savedFirstFile) == savedBytes) << "not autosaved";
        for (const QString& file : {discardedFile, savedFirstFile}) {
            MyDocument* again = track(new MyDocument);
            ASSERT_TRUE(again->readFromPath(file, MyDocument::kTypeName));
            again->submitPasswordToDecrypt(kPassword);
            EXPECT_EQ(again->content()->records()->size(), file == discardedFile ? 2u : 3u);
        }
    }
}

} // namespace
