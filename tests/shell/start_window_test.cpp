#include "support/application_fixture.h"

#include "platform/ui/standard_commands.h"
#include "support/test_document.h"

#include <QApplication>
#include <QDialog>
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

TEST_F(StartWindowTest, TheFirstLaunchShowsItOnlyOnceTheProtectSheetIsCancelled)
{
    const QString existing = savedFile(QStringLiteral("existing.kymo"));
    MyDocument* untitled = firstLaunch();
    ASSERT_NE(untitled, nullptr);
    // The protect sheet is answered on its own window: nothing of the application covers it.
    EXPECT_FALSE(startWindowShown());
    EXPECT_EQ(delegate->quitRequests, 0);

    // Its Cancel closes the untitled document: now no document window is open.
    Sheets::endSheet(untitled->window(), kSheetSecondButtonReturn);
    ASSERT_TRUE(startWindowShown());
    StartWindow* start = delegate->startWindow();
    EXPECT_FALSE(start->testAttribute(Qt::WA_ShowWithoutActivating)); // alone, it takes the focus
    EXPECT_TRUE(QTest::qWaitForWindowActive(start));

    // Its "Open…" goes through the open panel to the document.
    panels.openAnswers << QStringList{existing};
    QTest::mouseClick(start->openButton(), Qt::LeftButton);
    spin();
    ASSERT_EQ(panels.openRequests.size(), 1);
    EXPECT_EQ(panels.openRequests.first().allowedExtensions, QStringList{QStringLiteral("kymo")});
    EXPECT_EQ(openDocuments(), QStringList{QStringLiteral("existing.kymo")});
    auto* opened = qobject_cast<MyDocument*>(controller.documentForPath(existing));
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(opened->isEncrypted());
    EXPECT_TRUE(opened->window()->isVisible());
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

TEST_F(StartWindowTest, NoSheetOrAlertOnTheOnlyDocumentWindowBringsIt)
{
    setTag(4);
    delegate->launch({});
    ASSERT_TRUE(startWindowShown());
    MyDocument* doc = newProtectedDocument();
    track(doc);
    controller.addDocument(doc);
    doc->showWindows();
    EXPECT_FALSE(startWindowShown());
    ASSERT_TRUE(doc->writeToPath(dir.filePath(QStringLiteral("held.kymo")), MyDocument::kTypeName, true));

    // The lock's confirmation, then the alert of a wrong password on the locked window: each
    // holds the only document window, and each is answered there with nothing in front.
    doc->performAction(QStringLiteral("lockDocument"), nullptr);
    spin();
    ASSERT_NE(alertOn(doc->window()), nullptr);
    EXPECT_FALSE(startWindowShown());
    Sheets::endSheet(doc->window(), kSheetFirstButtonReturn); // Lock
    spin();
    ASSERT_TRUE(doc->isEncrypted());
    EXPECT_FALSE(startWindowShown());

    doc->submitPasswordToDecrypt(QStringLiteral("not the password"));
    spin();
    ASSERT_NE(alertOn(doc->window()), nullptr);
    EXPECT_FALSE(startWindowShown());
    Sheets::endSheet(doc->window(), kSheetFirstButtonReturn);
    EXPECT_FALSE(startWindowShown());
    EXPECT_EQ(delegate->quitRequests, 0);

    // Once the window closes, the start window is back.
    doc->close();
    EXPECT_TRUE(startWindowShown());
}

TEST_F(StartWindowTest, FilesHandedOverGoAwayFromTheStartWindowWhileTheirFailureAlertIsUp)
{
    setTag(4);
    const QString existing = savedFile(QStringLiteral("existing.kymo"));
    delegate->launch({});
    ASSERT_TRUE(startWindowShown());

    // A later launch hands over a missing file and a document: the document's window opens,
    // and the alert naming the missing one holds the application as a real alert does.
    bool documentShownThen = false;
    bool startShownThen = true;
    alerts.answer(kAlertFirstButtonReturn);
    alerts.whileShown = [&](const AlertRequest&) {
        QDialog modal;
        modal.setWindowModality(Qt::ApplicationModal);
        modal.show();
        spin();
        auto* opened = qobject_cast<MyDocument*>(controller.documentForPath(existing));
        documentShownThen = opened && opened->window()->isVisible();
        startShownThen = delegate->startWindow()->isVisible();
        modal.hide();
    };
    delegate->handOver({dir.filePath(QStringLiteral("missing.kymo")), existing});
    alerts.whileShown = nullptr;
    ASSERT_EQ(alerts.requests.size(), 1);
    EXPECT_TRUE(documentShownThen);
    EXPECT_FALSE(startShownThen); // never beside a document window, not even behind the alert
    EXPECT_FALSE(startWindowShown());
    EXPECT_EQ(openDocuments(), QStringList{QStringLiteral("existing.kymo")});
}

TEST_F(StartWindowTest, OpenPreferencesOnTheStartupAlertLeavesThePreferencesInFrontWithTheFocus)
{
    // The start-up document is chosen but none is stored: the alert offers the preferences.
    setTag(3);
    alerts.answerButton(QStringLiteral("Open Preferences"));
    delegate->launch({});
    delegate->runScheduled();
    spin();
    ASSERT_EQ(alerts.requests.size(), 1);
    QWidget* preferences = delegate->prefWindow();
    ASSERT_TRUE(preferences->isVisible());

    // No document is open, so the start window shows, but behind the preferences and without
    // the focus.
    ASSERT_TRUE(startWindowShown());
    StartWindow* start = delegate->startWindow();
    EXPECT_TRUE(start->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(QTest::qWaitForWindowActive(preferences));
    spin();
    EXPECT_EQ(QApplication::activeWindow(), preferences);
    preferences->hide();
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
