#include "support/application_fixture.h"

#include "platform/ui/standard_commands.h"
#include "support/test_document.h"

#include <QListWidget>
#include <QPushButton>

namespace {

using namespace application_testing;

class StartWindowTest : public ApplicationTest {
public:
    void setTag(qint64 tag) { defaults->setInteger(DefaultsKey::StartupActionTag, tag); }

    // The first launch of a fresh account: the untitled document with its "protect" sheet.
    MyDocument* firstLaunch()
    {
        setTag(0);
        delegate->launch({});
        spin();
        auto* untitled = qobject_cast<MyDocument*>(controller.documents().value(0));
        EXPECT_NE(untitled, nullptr);
        if (!untitled)
            return nullptr;
        if (!Sheets::attachedSheet(untitled->window()))
            untitled->windowDidBecomeKey();
        spin();
        delegate->runScheduled(); // the delayed start-up action finds the document
        spin();
        EXPECT_EQ(Sheets::attachedSheet(untitled->window()),
                  untitled->decryptEncrypt()->sheet(PasswordSheet::Kind::Mandatory));
        return untitled;
    }
};

TEST_F(StartWindowTest, TheFirstLaunchCanOpenAnExistingDocumentBesideTheProtectSheet)
{
    const QString existing = savedFile(QStringLiteral("existing.kymo"));
    MyDocument* untitled = firstLaunch();
    ASSERT_NE(untitled, nullptr);
    // The sheet holds the untitled window and its menus: the start window is there.
    ASSERT_TRUE(startWindowShown());
    StartWindow* start = delegate->startWindow();
    EXPECT_TRUE(start->testAttribute(Qt::WA_ShowWithoutActivating)); // the sheet keeps the focus

    // Its "Open…" goes through the open panel to the document.
    panels.openAnswers << QStringList{existing};
    QTest::mouseClick(start->openButton(), Qt::LeftButton);
    spin();
    ASSERT_EQ(panels.openRequests.size(), 1);
    EXPECT_EQ(panels.openRequests.first().allowedExtensions, QStringList{QStringLiteral("kymo")});
    EXPECT_EQ(openDocuments(), (QStringList{QStringLiteral("Untitled"), QStringLiteral("existing.kymo")}));
    auto* opened = qobject_cast<MyDocument*>(controller.documentForPath(existing));
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(opened->isEncrypted());
    EXPECT_TRUE(opened->window()->isVisible());
    // A usable document window has the menus again.
    EXPECT_FALSE(startWindowShown());
    EXPECT_EQ(delegate->quitRequests, 0);
}

TEST_F(StartWindowTest, TheStartWindowsMenuAndButtonsMakeANewDocument)
{
    setTag(4);
    delegate->launch({});
    ASSERT_TRUE(startWindowShown());
    StartWindow* start = delegate->startWindow();
    // Its menu bar is the application's: New and Open… work, document commands do not.
    QAction* newDocument = start->commands()->action(StandardCommand::newDocument);
    QAction* save = start->commands()->action(StandardCommand::saveDocument);
    start->commands()->validate();
    EXPECT_TRUE(newDocument->isEnabled());
    EXPECT_TRUE(start->commands()->action(StandardCommand::openDocument)->isEnabled());
    EXPECT_FALSE(save->isEnabled());
    EXPECT_EQ(newDocument->shortcut(), QKeySequence(QKeySequence::New));
    ASSERT_NE(openRecentMenu(start), nullptr);

    QTest::mouseClick(start->newDocumentButton(), Qt::LeftButton);
    spin();
    ASSERT_EQ(openDocuments(), QStringList{QStringLiteral("Untitled")});
    auto* untitled = qobject_cast<MyDocument*>(controller.documents().first());
    untitled->windowDidBecomeKey();
    submitMandatory(untitled, kPassword, kPassword);
    answerAlert(untitled, QStringLiteral("Password accepted"), kSheetFirstButtonReturn);
    EXPECT_FALSE(startWindowShown()); // the document's own window is free now
}

TEST_F(StartWindowTest, CancelLeavesTheStartWindowInsteadOfEndingTheApplication)
{
    struct Case {
        const char* name;
        qint64 tag;
        std::function<void()> cancel;
    } cases[] = {
        {"the protect sheet of the first document", 0,
         [this] {
             MyDocument* untitled = firstLaunch();
             ASSERT_NE(untitled, nullptr);
             Sheets::endSheet(untitled->window(), kSheetSecondButtonReturn); // its Cancel
         }},
        {"the start-up open panel", 1,
         [this] {
             delegate->launch({});
             delegate->runScheduled(); // the panel, answered with Cancel
             EXPECT_EQ(panels.openRequests.size(), 1);
         }},
        {"the missing start-up document alert", 3,
         [this] {
             alerts.answerButton(QStringLiteral("Cancel"));
             delegate->launch({});
             delegate->runScheduled();
             EXPECT_EQ(alerts.requests.size(), 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        delegate = std::make_unique<RecordingAppDelegate>(nullptr, std::make_unique<FakeStatusItem>());
        alerts.requests.clear();
        panels.openRequests.clear();
        setTag(c.tag);
        c.cancel();
        spin();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(controller.documents().isEmpty());
        EXPECT_TRUE(startWindowShown());
        EXPECT_EQ(delegate->quitRequests, 0);
    }
}

TEST_F(StartWindowTest, ClosingTheStartWindowQuitsUnlessADocumentIsKept)
{
    setTag(4);
    delegate->launch({});
    ASSERT_TRUE(startWindowShown());
    // An edited document without a window of its own: closing asks about it first.
    auto* edited = new TestDocument;
    controller.addDocument(edited);
    edited->setFilePath(dir.filePath(QStringLiteral("notes.ktest")));
    edited->edit("unsaved");
    ASSERT_TRUE(startWindowShown());

    alerts.answerButton(QStringLiteral("Cancel"));
    delegate->startWindow()->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return alerts.requests.size() == 1; }, 5000));
    EXPECT_TRUE(
        alerts.requests.first().messageText.startsWith(QStringLiteral("Do you want to save the changes")));
    EXPECT_EQ(delegate->quitRequests, 0);
    EXPECT_TRUE(startWindowShown());
    EXPECT_EQ(controller.documents().size(), 1);

    alerts.answerButton(QStringLiteral("Don't Save"));
    delegate->startWindow()->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return delegate->quitRequests > 0; }, 5000));
    EXPECT_EQ(delegate->quitRequests, 1);
    EXPECT_TRUE(controller.documents().isEmpty());
    // As the application ends it closes its windows: the start window no longer refuses
    // (a refusal would cancel the quit).
    EXPECT_TRUE(delegate->startWindow()->close());
    EXPECT_FALSE(delegate->startWindow()->isVisible());
}

TEST_F(StartWindowTest, ASheetOnTheOnlyDocumentWindowBringsTheStartWindowAndItsEndTakesItAway)
{
    setTag(4);
    delegate->launch({});
    MyDocument* doc = newProtectedDocument();
    track(doc);
    controller.addDocument(doc);
    doc->showWindows();
    EXPECT_FALSE(startWindowShown());
    // The lock's confirmation holds the window.
    ASSERT_TRUE(doc->writeToPath(dir.filePath(QStringLiteral("held.kymo")), MyDocument::kTypeName, true));
    doc->performAction(QStringLiteral("lockDocument"), nullptr);
    spin();
    ASSERT_NE(alertOn(doc->window()), nullptr);
    EXPECT_TRUE(startWindowShown());
    Sheets::endSheet(doc->window(), kSheetSecondButtonReturn);
    EXPECT_FALSE(startWindowShown());
}

} // namespace

namespace {

using namespace application_testing;

TEST_F(ApplicationTest, AnApplicationModalPanelLeavesTheStartWindowAsItIs)
{
    defaults->setInteger(DefaultsKey::StartupActionTag, 4);
    delegate->launch({});
    ASSERT_TRUE(startWindowShown());
    // The open panel run from the start window holds every window, the start window too.
    QDialog panel;
    panel.setWindowModality(Qt::ApplicationModal);
    panel.show();
    EXPECT_TRUE(startWindowShown());
    panel.hide();
    EXPECT_TRUE(startWindowShown());
}

} // namespace
