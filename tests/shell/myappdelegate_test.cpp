/*
 * Tests the application delegate: its registered defaults and fixed values, the start-up action
 * chosen by a stored tag, the start-up document kept as a bookmark together with its alerts,
 * command routing, shortcuts in the application's own windows, the user guide and the help links.
 * The first fixture holds fakes for the document controller, bookmarks, alerts, file panels and
 * workspace, plus a recording delegate whose delayed actions wait in scheduled until runScheduled
 * runs them. It saves and restores the shared main menu around each test. The second fixture
 * installs a shared document controller, a fake status item and the delegate's document hooks,
 * then checks push-and-pull and the automatic lock on real documents.
 */
#include "shell/main_menu.h"
#include "shell/myappdelegate.h"
#include "shell/registered_defaults.h"

#include "document/window/mydocument_fixture.h"
#include "shell/auto_lock_timer.h"
#include "shell/password_status_item.h"
#include "shell/start_window.h"
#include "support/fake_pasteboard.h"
#include "support/fake_status_item.h"
#include "support/timer_fire.h"
#include "shell/update/qxphonehome.h"
#include "shell/update/update_check_progress_window.h"
#include "shell/update/update_test_server.h"

#include "support/fake_alert_presenter.h"
#include "support/fake_document_controller.h"
#include "support/fake_file_panels.h"
#include "support/fake_startup_bookmarks.h"
#include "support/fake_workspace.h"
#include "support/recording_app_delegate.h"
#include "support/temporary_user_defaults.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QPushButton>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

using TestDelegate = RecordingAppDelegate;

class AppDelegateTest : public ::testing::Test {
public:
    void SetUp() override
    {
        // The main menu is shared between tests and launching adds entries to it, so it is saved
        // here and put back in TearDown.
        savedMenu = CommandRegistry::shared().mainMenu();
        delegate = std::make_unique<TestDelegate>();
        prefWindow = std::make_unique<QWidget>();
        // A plain widget serves as the preferences window, so tests can read its visibility after
        // an alert answer or a command.
        delegate->setPrefWindow(prefWindow.get());
    }
    void TearDown() override
    {
        delegate.reset();
        CommandRegistry::shared().mainMenu() = savedMenu;
    }

    // The start-up tag picks the launch action; the cases below show 0 as a new document, 1 as the
    // open panel after a delay, 2 as the open panel at once, and 3 as the chosen document.
    void setTag(qint64 tag) { defaults->setInteger(DefaultsKey::StartupActionTag, tag); }
    void storeBookmark(const QByteArray& data) { defaults->setData(DefaultsKey::StartupSelectedDocBookmark, data); }
    QByteArray storedBookmark() const { return defaults->dataForKey(DefaultsKey::StartupSelectedDocBookmark); }
    QString existingFile(const QString& name)
    {
        // Creates an empty file under the temporary folder, so code that checks whether the
        // start-up document exists finds it.
        const QString path = dir.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        return path;
    }

    TemporaryUserDefaults defaults;
    FakeDocumentController controller;
    FakeStartupBookmarks bookmarks;
    FakeAlertPresenter alerts;
    FakeFilePanels panels;
    FakeWorkspace workspace;
    QTemporaryDir dir;
    QList<MenuEntry> savedMenu;
    std::unique_ptr<QWidget> prefWindow;
    std::unique_ptr<TestDelegate> delegate;
};

TEST_F(AppDelegateTest, TheEighteenRegisteredDefaults)
{
    struct Case {
        QString key;
        QVariant value;
        int type;
    } cases[] = {
        {"notifyUpdate", true, QMetaType::Bool},
        {"lastVersionUsedToUpdatePref", 0, QMetaType::LongLong},
        {"StartupActionTag", 0, QMetaType::LongLong},
        {"StartupSelectedDoc", "", QMetaType::QString},
        {"tableFontFamily", "Lucida Grande", QMetaType::QString},
        {"tableFontSize", 12.0, QMetaType::Double},
        {"tableFontBold", false, QMetaType::Bool},
        {"tableFontItalic", false, QMetaType::Bool},
        {"openingSortBy", 0, QMetaType::LongLong},
        {"autosavingDelay", 20, QMetaType::LongLong},
        {"automaticSavingInterval", 40, QMetaType::LongLong},
        {"autolocBackgroundEnabled", false, QMetaType::Bool},
        {"autolocBackgroundInterval", 120, QMetaType::LongLong},
        {"disposePasswordIconAfter", 20, QMetaType::LongLong},
        {"noCharStringDisambiguator", "0O1lI", QMetaType::QString},
        {"tableSortCompare", 2, QMetaType::LongLong},
        {"notifyHudTimer", 10, QMetaType::LongLong},
        {"useHudNotifyForCopy", true, QMetaType::Bool},
    };
    // The registered set and the initial values must match, so reverting the preferences lands
    // exactly on what was registered.
    const QVariantMap registered = defaults->registeredDefaults();
    EXPECT_EQ(registered.size(), 18);
    EXPECT_EQ(defaults->initialValues(), registered);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        ASSERT_TRUE(registered.contains(c.key));
        const QVariant value = registered.value(c.key);
        // The type is checked apart from the value, because comparing QVariants can match 0 stored
        // as an int with 0 stored as a 64-bit integer.
        EXPECT_EQ(value.metaType().id(), c.type);
        EXPECT_TRUE(value == c.value) << value.toString().toStdString();
    }
    // Keys read without registration stay unregistered.
    for (const QString& key : {DefaultsKey::StartupSelectedDocBookmark, DefaultsKey::lastCheckDateForUpdate,
                               DefaultsKey::enableDisambiguator})
        EXPECT_FALSE(registered.contains(key));
    // An unregistered boolean key reads as false.
    EXPECT_FALSE(defaults->boolForKey(DefaultsKey::enableDisambiguator));
    // Reverting the preferences comes back to the registered values.
    defaults->setInteger(DefaultsKey::notifyHudTimer, 25);
    // Reverting drops the 25 written just before, so the read gives the registered 10.
    defaults->revertToInitialValues();
    EXPECT_EQ(defaults->integerForKey(DefaultsKey::notifyHudTimer), 10);
}

TEST_F(AppDelegateTest, FixedValuesAndInitialState)
{
    EXPECT_EQ(delegate->appName(), "Keymora");
    EXPECT_EQ(delegate->vendorName(), "Halvorn - Orvane");
    EXPECT_EQ(delegate->releaseString(), "4.3.2");
    EXPECT_EQ(delegate->StartupDocPathMessageString(), "");
    // A new delegate counts the start-up document as specified even though nothing has been chosen
    // yet.
    EXPECT_TRUE(delegate->StartupDocSpecified());
    EXPECT_FALSE(delegate->documentIsOpening());
    EXPECT_EQ(delegate->pwLength4PasswordMaker(), 12);
    EXPECT_EQ(delegate->pwTypeTag4PasswordMaker(), 40);
    EXPECT_FALSE(delegate->pwIsVisible4PasswordMaker());
    EXPECT_EQ(delegate->password4PasswordMaker(), "");
    EXPECT_FALSE(delegate->pullMenuIsOn());
    EXPECT_EQ(delegate->allowedStartupDocExtensions(), QStringList{"kymo"});
    // Constructing the delegate makes it the one that applicationDelegate returns.
    EXPECT_EQ(QXAppDelegateBase::applicationDelegate(), delegate.get());
    delegate->setDocumentIsOpening(true);
    EXPECT_TRUE(delegate->documentIsOpening());
}

struct StartupCase {
    const char* name;
    qint64 tag;
    bool documentAlreadyOpen;
    bool documentIsOpening;
    int scheduledMs;       // -1: nothing scheduled
    int newDocuments;
    int openPanels;
};

TEST_F(AppDelegateTest, StartupActions)
{
    // The cases show the rule. Tags 0 and 1 schedule their action 1000 ms ahead, and when it runs
    // it does nothing if a document is open or opening. Tag 2 opens the panel at once, even with a
    // document open. Tags 4 and -1 do nothing.
    const StartupCase cases[] = {
        {"0: new document after a second", 0, false, false, 1000, 1, 0},
        {"0: a document is open", 0, true, false, 1000, 0, 0},
        {"0: a document is opening", 0, false, true, 1000, 0, 0},
        {"1: open panel after a second", 1, false, false, 1000, 0, 1},
        {"1: a document is open", 1, true, false, 1000, 0, 0},
        {"1: a document is opening", 1, false, true, 1000, 0, 0},
        {"2: open panel at once", 2, false, false, -1, 0, 1},
        {"2: even with a document open", 2, true, false, -1, 0, 1},
        {"4: nothing", 4, false, false, -1, 0, 0},
        {"-1: nothing", -1, false, false, -1, 0, 0},
    };
    for (const StartupCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds its own controller and delegate, so the call counts and the scheduled
        // list start empty.
        FakeDocumentController local;
        TestDelegate subject;
        setTag(c.tag);
        if (c.documentAlreadyOpen)
            local.addDocument(new Document);
        subject.setDocumentIsOpening(c.documentIsOpening);
        // Only tag 0 lets the platform open an untitled file.
        EXPECT_EQ(subject.applicationShouldOpenUntitledFile(), c.tag == 0);

        subject.executeDocumentStartupAsInPref();
        if (c.scheduledMs < 0) {
            EXPECT_TRUE(subject.scheduled.empty());
        } else {
            ASSERT_EQ(subject.scheduled.size(), 1u);
            EXPECT_EQ(subject.scheduled.front().first, c.scheduledMs);
            // Nothing happens before the scheduled callback runs, so the checks that follow see
            // only what the delayed action did.
            EXPECT_EQ(local.newDocumentCalls + local.openPanelCalls, 0); // nothing before the timer
            subject.runScheduled();
        }
        EXPECT_EQ(local.newDocumentCalls, c.newDocuments);
        EXPECT_EQ(local.openPanelCalls, c.openPanels);
        EXPECT_TRUE(alerts.requests.isEmpty());
    }
}

TEST_F(AppDelegateTest, LaunchWithTag0OpensExactlyOneUntitledDocument)
{
    setTag(0);
    delegate->launch({});
    // The launch itself makes the untitled document; the delayed tag-0 action then finds a
    // document open and does not add a second one.
    EXPECT_EQ(controller.newDocumentCalls, 1); // the untitled document of the launch
    delegate->runScheduled();
    EXPECT_EQ(controller.newDocumentCalls, 1); // the delayed action finds it
}

TEST_F(AppDelegateTest, LaunchWithFilesOpensOnlyThem)
{
    setTag(0);
    delegate->launch({"/tmp/a.kymo"});
    // Files passed at launch are opened, and afterwards the delayed tag-0 action finds one of them
    // open.
    EXPECT_EQ(controller.openedPaths, QStringList{"/tmp/a.kymo"});
    delegate->runScheduled();
    EXPECT_EQ(controller.newDocumentCalls, 0);
}

TEST_F(AppDelegateTest, LaunchSequence)
{
    // A menu of just two commands; the launch inserts the update command between them, at index 1,
    // so the menu grows to three entries.
    CommandRegistry::shared().mainMenu() = {
        MenuEntry::submenu("Keymora", {MenuEntry::command("openPreferences"), MenuEntry::command("terminate")})};
    defaults->setInteger(DefaultsKey::autosavingDelay, 45);
    setTag(4);
    delegate->launch({});

    const QList<MenuEntry>& appMenu = CommandRegistry::shared().mainMenu().first().items;
    ASSERT_EQ(appMenu.size(), 3);
    EXPECT_EQ(appMenu.at(1).action, "checkForLastReleaseAvailable");
    const CommandDescriptor* update = CommandRegistry::shared().command("checkForLastReleaseAvailable");
    ASSERT_NE(update, nullptr);
    // The title ends in a single ellipsis character, not three dots.
    EXPECT_EQ(update->title, QString::fromUtf8("Software Update\u2026"));
    EXPECT_TRUE(update->shortcut.isEmpty());
    EXPECT_TRUE(prefWindow->property("excludedFromWindowsMenu").toBool());

    // The autosaving delay stored in the defaults reaches the controller as seconds in a double
    // during launch.
    EXPECT_DOUBLE_EQ(controller.autosavingDelay(), 45.0);
    EXPECT_EQ(delegate->launchUpdateChecks, 1);
    EXPECT_FALSE(delegate->fontFamilyArray().isEmpty());
    EXPECT_EQ(controller.newDocumentCalls, 0);
}

TEST_F(AppDelegateTest, AutosavingDelayIsClampedBeforeUse)
{
    struct Case {
        QVariant stored;
        double delay;
    } cases[] = {{20, 20.0}, {0, 0.0}, {-5, 0.0}, {qint64(1) << 50, 2000000.0}, {"20", 0.0}};
    setTag(4);
    for (const Case& c : cases) {
        defaults->setObject(DefaultsKey::autosavingDelay, c.stored);
        delegate->applicationDidFinishLaunching();
        EXPECT_DOUBLE_EQ(controller.autosavingDelay(), c.delay) << c.stored.toString().toStdString();
    }
}

TEST_F(AppDelegateTest, FontFamiliesInPlainCaseSensitiveOrder)
{
    const QVariantList entries = MyAppDelegate::fontFamilyEntries({"b family", "DejaVu Sans", "a", "Z", "\u00c9toile"});
    QStringList names;
    for (const QVariant& entry : entries) {
        const QVariantMap map = entry.toMap();
        EXPECT_EQ(map.keys(), QStringList{"font"});
        names << map.value("font").toString();
    }
    // Sorted by plain case-sensitive comparison: uppercase names come before lowercase ones, and
    // the accented capital follows every ASCII name.
    EXPECT_EQ(names, (QStringList{"DejaVu Sans", "Z", "a", "b family", QString::fromUtf8("\u00c9toile")}));
}

// --- the start-up document ---

TEST_F(AppDelegateTest, StartupDocumentMissingShowsItsAlertAfterLaunch)
{
    struct Case {
        const char* name;
        std::function<void(AppDelegateTest*)> prepare;
    } cases[] = {
        {"never chosen", [](AppDelegateTest*) {}},
        {"cleared", [](AppDelegateTest* t) { t->delegate->clearStartupSelectedDoc(); }},
        {"does not resolve", [](AppDelegateTest* t) { t->storeBookmark("damaged"); }},
        {"empty path",
         [](AppDelegateTest* t) {
             t->storeBookmark("bm:empty");
             t->bookmarks.scripted.insert("bm:empty", {true, QString(), false});
         }},
    };
    // Tag 3 opens the start-up document; each case below lacks a usable one in a different way.
    setTag(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        alerts.requests.clear();
        c.prepare(this);
        delegate->setStartupDocSpecified(true);
        alerts.answerButton("Cancel");
        delegate->executeDocumentStartupAsInPref();
        // The alert is queued at 0 ms, so it appears only after launching has finished.
        EXPECT_TRUE(alerts.requests.isEmpty()); // queued: shown after the launch
        ASSERT_EQ(delegate->scheduled.size(), 1u);
        EXPECT_EQ(delegate->scheduled.front().first, 0);
        delegate->runScheduled();
        ASSERT_EQ(alerts.requests.size(), 1);
        const AlertRequest& alert = alerts.requests.first();
        EXPECT_EQ(alert.messageText, "Preference was set to open at startup a document without specifying it");
        EXPECT_EQ(alert.informativeText, "You can fix the problem in the preferences");
        EXPECT_EQ(alert.style, AlertRequest::Style::Warning);
        EXPECT_EQ(alert.buttons, (QStringList{"Open Preferences", "Cancel"}));
        // After this alert the document counts as not specified, and the preferences show the
        // request to pick a file.
        EXPECT_FALSE(delegate->StartupDocSpecified());
        EXPECT_EQ(delegate->StartupDocPathMessageString(), "Please select a file or change startup option");
        EXPECT_TRUE(controller.openedPaths.isEmpty());
        // Cancel leaves the preferences window hidden.
        EXPECT_FALSE(prefWindow->isVisible()); // Cancel
    }
}

TEST_F(AppDelegateTest, AChosenStartupDocumentThatIsGoneIsNamedInItsAlert)
{
    // Chosen, then moved to another folder: the reference records where it was.
    const QString path = dir.filePath("moved away.kymo");
    storeBookmark(FakeStartupBookmarks::dataFor(path));
    bookmarks.scripted.insert(FakeStartupBookmarks::dataFor(path), {});
    setTag(3);
    alerts.answerButton("Open Preferences");
    delegate->executeDocumentStartupAsInPref();
    EXPECT_TRUE(alerts.requests.isEmpty()); // queued: shown after the launch
    delegate->runScheduled();
    ASSERT_EQ(alerts.requests.size(), 1);
    const AlertRequest& alert = alerts.requests.first();
    EXPECT_EQ(alert.messageText, "The document selected to be opened at startup could not be found");
    // The alert names the path recorded in the bookmark, so the user can see where the document
    // used to be.
    EXPECT_TRUE(alert.informativeText.contains(path)) << alert.informativeText.toStdString();
    EXPECT_EQ(alert.buttons, (QStringList{"Open Preferences", "Cancel"}));
    // Unlike the never-chosen cases, a document was chosen, so it stays specified and the message
    // asks for it to be chosen again.
    EXPECT_TRUE(delegate->StartupDocSpecified()); // a document was chosen
    EXPECT_EQ(delegate->StartupDocPathMessageString(),
              "Not valid Startup Document selected. Please re-select");
    EXPECT_TRUE(controller.openedPaths.isEmpty());
    // Answering "Open Preferences" shows the preferences window; it is hidden again so later tests
    // start from a hidden window.
    EXPECT_TRUE(prefWindow->isVisible());
    prefWindow->hide();
}

TEST_F(AppDelegateTest, StartupDocumentOpensWithAccessHeldUntilItIsOpen)
{
    const QString path = existingFile("start.kymo");
    storeBookmark(FakeStartupBookmarks::dataFor(path));
    bookmarks.granted << path;
    setTag(3);
    delegate->executeDocumentStartupAsInPref();
    EXPECT_EQ(controller.openedPaths, QStringList{path});
    EXPECT_EQ(controller.displayed, QList<bool>{true});
    // Access to the document starts before the open and stops right after it, one pair per launch.
    EXPECT_EQ(bookmarks.accessLog, (QStringList{"start " + path, "stop " + path}));
    EXPECT_TRUE(alerts.requests.isEmpty());
    // A document that opens at once schedules nothing.
    EXPECT_TRUE(delegate->scheduled.empty());
}

TEST_F(AppDelegateTest, StartupDocumentAccessRefused)
{
    const QString path = existingFile("refused.kymo");
    storeBookmark(FakeStartupBookmarks::dataFor(path));
    setTag(3);
    // Without a grant the bookmark resolves but access is refused. The alert comes at once,
    // without runScheduled, and turns the specified flag back on.
    delegate->setStartupDocSpecified(false);
    alerts.answerButton("Open Preferences");
    delegate->executeDocumentStartupAsInPref();
    ASSERT_EQ(alerts.requests.size(), 1);
    const AlertRequest& alert = alerts.requests.first();
    EXPECT_EQ(alert.messageText,
              "The system is negating the access to the document selected to be opened at startup");
    EXPECT_EQ(alert.informativeText, "It must be selected in the preferences or the startup action must be changed");
    EXPECT_EQ(alert.buttons, (QStringList{"Open Preferences", "Cancel"}));
    EXPECT_TRUE(delegate->StartupDocSpecified());
    EXPECT_EQ(delegate->StartupDocPathMessageString(), "Not valid Startup Document selected. Please re-select");
    EXPECT_TRUE(controller.openedPaths.isEmpty());
    EXPECT_TRUE(prefWindow->isVisible()); // "Open Preferences"
    prefWindow->hide();
}

TEST_F(AppDelegateTest, StaleStartupBookmarkIsRenewed)
{
    const QString path = existingFile("old.kymo");
    const QString renamed = existingFile("old.kymo.moved");
    const QByteArray stale = FakeStartupBookmarks::dataFor(path);
    // The bookmark resolves but is marked stale, so the delegate makes a new one; renamedSuffix
    // makes that new bookmark lead to the renamed file.
    bookmarks.scripted.insert(stale, {true, path, true});
    bookmarks.renamedSuffix = ".moved"; // the renewed bookmark leads to the file's new name
    bookmarks.granted << path << renamed;
    storeBookmark(stale);
    setTag(3);
    delegate->executeDocumentStartupAsInPref();

    // The stored bookmark is replaced by the renewed one, and the document opened is the renamed
    // file.
    EXPECT_EQ(storedBookmark(), FakeStartupBookmarks::dataFor(renamed));
    EXPECT_EQ(delegate->StartupDocPathMessageString(), "Bookmark renewed");
    EXPECT_EQ(controller.openedPaths, QStringList{renamed}); // continues with the renewed one
    // Access was held only while the new bookmark was made, and released after opening.
    EXPECT_EQ(bookmarks.activeWhileMaking, QList<int>{1});
    EXPECT_EQ(bookmarks.active, 0);
    EXPECT_TRUE(alerts.requests.isEmpty());
}

TEST_F(AppDelegateTest, FailedRenewalKeepsTheWorkingBookmark)
{
    const QString path = existingFile("kept.kymo");
    const QByteArray stale = FakeStartupBookmarks::dataFor(path);
    bookmarks.scripted.insert(stale, {true, path, true});
    // When the renewal fails the stale bookmark is kept and the document still opens from its
    // first path, with no access left held.
    bookmarks.failMaking = true;
    bookmarks.granted << path;
    storeBookmark(stale);
    setTag(3);
    delegate->executeDocumentStartupAsInPref();
    EXPECT_EQ(storedBookmark(), stale);
    EXPECT_NE(delegate->StartupDocPathMessageString(), "Bookmark renewed");
    EXPECT_EQ(controller.openedPaths, QStringList{path});
    EXPECT_EQ(bookmarks.active, 0);
}

TEST_F(AppDelegateTest, RenewedBookmarkThatLeadsNowhereIsRefused)
{
    const QString path = existingFile("gone.kymo");
    const QByteArray stale = FakeStartupBookmarks::dataFor(path);
    // The stale bookmark resolves, but the renewed one, ending in ".x", resolves to nothing, so
    // the open is refused with the access alert.
    bookmarks.scripted.insert(stale, {true, path, true});
    bookmarks.scripted.insert(FakeStartupBookmarks::dataFor(path), {true, path, true});
    bookmarks.renamedSuffix = ".x";
    bookmarks.scripted.insert(FakeStartupBookmarks::dataFor(path + ".x"), {});
    bookmarks.granted << path;
    storeBookmark(stale);
    setTag(3);
    alerts.answerButton("Cancel");
    delegate->executeDocumentStartupAsInPref();
    ASSERT_EQ(alerts.requests.size(), 1);
    EXPECT_EQ(alerts.requests.first().messageText,
              "The system is negating the access to the document selected to be opened at startup");
    EXPECT_TRUE(controller.openedPaths.isEmpty());
}

TEST_F(AppDelegateTest, SelectStartupDocument)
{
    const QString path = existingFile("chosen.kymo");
    delegate->setStartupDocSpecified(false);
    delegate->setStartupDocPathMessageString("Please select a file or change startup option");

    // No answer is queued, so the panel counts as cancelled and nothing is stored.
    delegate->selectStartupDoc(); // cancelled
    EXPECT_TRUE(storedBookmark().isEmpty());
    EXPECT_FALSE(delegate->StartupDocSpecified());

    panels.openAnswers << QStringList{path};
    delegate->selectStartupDoc();
    // Both calls showed a panel; the checks that follow read the options of the second one.
    ASSERT_EQ(panels.openRequests.size(), 2);
    const OpenPanelOptions& options = panels.openRequests.last();
    EXPECT_EQ(options.allowedExtensions, QStringList{"kymo"});
    EXPECT_EQ(options.prompt, "Select");
    EXPECT_FALSE(options.allowsMultipleSelection);
    EXPECT_FALSE(options.canChooseDirectories);
    // The panel is attached to the preferences window.
    EXPECT_EQ(options.window, prefWindow.get());
    EXPECT_EQ(storedBookmark(), FakeStartupBookmarks::dataFor(path));
    EXPECT_TRUE(delegate->StartupDocSpecified());
    EXPECT_EQ(delegate->StartupDocPathMessageString(), "");

    // A bookmark that cannot be made stores nothing.
    bookmarks.failMaking = true;
    panels.openAnswers << QStringList{existingFile("other.kymo")};
    delegate->selectStartupDoc();
    // When a bookmark cannot be made, the one stored before stays in place.
    EXPECT_EQ(storedBookmark(), FakeStartupBookmarks::dataFor(path));
}

TEST_F(AppDelegateTest, ClearStartupDocument)
{
    storeBookmark(FakeStartupBookmarks::dataFor("/x.kymo"));
    delegate->clearStartupSelectedDoc();
    // Clearing writes an empty value instead of removing the key, so the user value still exists.
    EXPECT_TRUE(defaults->hasUserValue(DefaultsKey::StartupSelectedDocBookmark));
    EXPECT_TRUE(storedBookmark().isEmpty());
    EXPECT_FALSE(delegate->StartupDocSpecified());
    EXPECT_EQ(delegate->StartupDocPathMessageString(), "Please select a file or change startup option");
}

TEST_F(AppDelegateTest, TestOpenStartupDocument)
{
    // A bookmark that does not resolve changes nothing and opens nothing.
    storeBookmark("damaged");
    delegate->setStartupDocPathMessageString("before");
    // A bookmark that does not resolve leaves the message unchanged and opens nothing.
    delegate->testOpenStartupDoc();
    EXPECT_EQ(delegate->StartupDocPathMessageString(), "before");
    EXPECT_TRUE(controller.openedPaths.isEmpty());

    // A stale one is renewed, but the document first resolved is the one opened.
    const QString path = existingFile("t.kymo");
    const QByteArray stale = FakeStartupBookmarks::dataFor(path);
    bookmarks.scripted.insert(stale, {true, path, true});
    bookmarks.renamedSuffix = ".new";
    bookmarks.granted << path;
    storeBookmark(stale);
    delegate->testOpenStartupDoc();
    // The path first resolved is the one opened, while the stored bookmark now leads to the ".new"
    // name.
    EXPECT_EQ(controller.openedPaths, QStringList{path});
    EXPECT_EQ(storedBookmark(), FakeStartupBookmarks::dataFor(path + ".new"));
    EXPECT_EQ(delegate->StartupDocPathMessageString(), "Bookmark renewed");
    EXPECT_EQ(bookmarks.active, 0);

    // An empty path sets the message and opens nothing; no alert in any case.
    bookmarks.scripted.insert("bm:", {true, QString(), false});
    storeBookmark("bm:");
    delegate->testOpenStartupDoc();
    EXPECT_EQ(delegate->StartupDocPathMessageString(), "Please select a file or change startup option");
    // The one path opened is still the one from the renewal step; the empty path added nothing.
    EXPECT_EQ(controller.openedPaths.size(), 1);
    EXPECT_TRUE(alerts.requests.isEmpty());
}

TEST_F(AppDelegateTest, ShowStartupDocumentInTheFileManager)
{
    const QString path = existingFile("shown.kymo");
    storeBookmark(FakeStartupBookmarks::dataFor(path));
    delegate->showInFinderStartupDoc();
    ASSERT_EQ(workspace.openedUrls.size(), 1);
    // The file manager is sent the folder holding the document, not the document itself.
    EXPECT_EQ(workspace.openedUrls.first(), QUrl::fromLocalFile(dir.path()));

    storeBookmark(FakeStartupBookmarks::dataFor(dir.filePath("missing.kymo")));
    delegate->showInFinderStartupDoc();
    // A document that no longer exists opens nothing more.
    EXPECT_EQ(workspace.openedUrls.size(), 1);
}

TEST_F(AppDelegateTest, HandOverFromALaterLaunch)
{
    setTag(0);
    // A later launch hands its files over: they open even under tag 0.
    delegate->handOver({"/tmp/b.kymo"});
    EXPECT_EQ(controller.openedPaths, QStringList{"/tmp/b.kymo"});
    controller.removeDocument(controller.documents().first());
    // With no document open and tag 0, the hand-over creates an untitled document.
    delegate->handOver({}); // no document open, tag 0: an untitled one
    EXPECT_EQ(controller.newDocumentCalls, 1);
    setTag(1);
    controller.removeDocument(controller.documents().first());
    delegate->handOver({});
    // Under tag 1 an empty hand-over does not create a document, so the count stays at 1.
    EXPECT_EQ(controller.newDocumentCalls, 1);
}

TEST_F(AppDelegateTest, WithNothingToShowTheStartWindowStaysAndClosingItQuits)
{
    setTag(4);
    delegate->launch({});
    QCoreApplication::processEvents();
    EXPECT_EQ(delegate->quitRequests, 0);
    // With tag 4 nothing else opens, so the start window stays visible and no quit is asked for.
    ASSERT_TRUE(delegate->startWindow()->isVisible());

    // While a start-up action waits it is not needed yet; the cancelled panel leaves it.
    RecordingAppDelegate waiting;
    setTag(1);
    waiting.launch({});
    QCoreApplication::processEvents();
    // While the tag-1 action waits, the start window stays hidden.
    EXPECT_FALSE(waiting.startWindow()->isVisible());
    waiting.runScheduled(); // the open panel was cancelled
    QCoreApplication::processEvents();
    EXPECT_EQ(waiting.quitRequests, 0);
    // The panel found no answer, counted as cancelled, so the start window appears instead of the
    // application quitting.
    EXPECT_TRUE(waiting.startWindow()->isVisible());

    // Closing it is the Quit command.
    waiting.startWindow()->close();
    // Closing the start window reaches the Quit command through the event loop, so the test waits
    // up to five seconds for it.
    QTest::qWaitFor([&] { return waiting.quitRequests > 0; }, 5000);
    EXPECT_EQ(waiting.quitRequests, 1);
}

TEST_F(AppDelegateTest, ApplicationCommandsGoToTheDelegate)
{
    for (const char* action : {"newDocument", "openDocument", "openPreferences", "showPasswordMaker",
                               "checkForLastReleaseAvailable", "terminate"}) {
        EXPECT_TRUE(delegate->respondsToAction(action)) << action;
        UserInterfaceItem item(action, 0);
        // Each application command is offered by the delegate and enabled without any document.
        EXPECT_TRUE(delegate->validateUserInterfaceItem(item));
    }
    // The delegate is the responder that application commands reach.
    EXPECT_EQ(CommandSet::applicationResponder(), delegate.get());
    delegate->performAction("newDocument", nullptr);
    EXPECT_EQ(controller.newDocumentCalls, 1);
    delegate->performAction("openPreferences", nullptr);
    EXPECT_TRUE(prefWindow->isVisible());
    prefWindow->hide();
}

TEST_F(AppDelegateTest, SoftwareUpdateShowsItsCheckRunningUntilCancelled)
{
    // A mirror that never answers: the check runs until the user cancels it.
    UpdateTestServer server(1);
    ASSERT_TRUE(server.ok()) << server.error().toStdString();
    QXPhoneHome* home = QXPhoneHome::sharedPhoneHome();
    home->setFetchConfiguration(server.configuration());
    const QString mirror = server.url("/newer.plist");
    home->SetValueAppRelease(40302, "Keymora", mirror, mirror, mirror, mirror);
    delegate->launch({});
    UpdateCheckProgressWindow* progress = delegate->updateProgressWindow();
    ASSERT_NE(progress, nullptr);
    // The progress window exists after launch but stays hidden until a check starts.
    EXPECT_FALSE(progress->isVisible());

    delegate->performAction("checkForLastReleaseAvailable", nullptr);
    EXPECT_TRUE(home->isChekingUpdateSystem());
    EXPECT_TRUE(progress->isVisible());
    // Not in the window list, and the application goes on while it shows.
    EXPECT_TRUE(progress->property("excludedFromWindowsMenu").toBool());
    // The progress window does not block the application: the preferences still open while it
    // shows.
    delegate->performAction("openPreferences", nullptr);
    EXPECT_TRUE(prefWindow->isVisible());

    const QDeadlineTimer deadline(60000);
    // Waits up to a minute until the server holds a stalled connection, so the cancel happens
    // during the fetch.
    while (server.stalledOpen() == 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    progress->cancelButton()->click();
    EXPECT_FALSE(progress->isVisible());
    // Cancelling hides the window, ends the check, and shows no alert.
    EXPECT_FALSE(home->isChekingUpdateSystem());
    EXPECT_TRUE(alerts.requests.isEmpty());
    prefWindow->hide();
    // The update checker is shared, so its fetch configuration is reset for later tests.
    home->setFetchConfiguration({});
}

// The application's shortcuts answer in the application's own windows too, where no menu bar
// shows: the preferences and the password generator. Commands of a document have no target
// there and stay disabled; Close closes the window.
TEST(ApplicationShortcutsTest, WorkFromThePreferencesAndThePasswordGenerator)
{
    TemporaryUserDefaults defaults;
    FakeDocumentController controller;
    FakeAlertPresenter alerts;
    const QList<MenuEntry> savedMenu = CommandRegistry::shared().mainMenu();
    // The real main menu is installed so the shortcuts exist; the previous menu is put back at the
    // end.
    installMainMenu(CommandRegistry::shared());
    {
        TestDelegate delegate;
        QWidget* preferences = delegate.prefWindow();
        QWidget* generator = delegate.passwordMakerWindow();
        ASSERT_TRUE(preferences && generator);
        // Returns whether the window became active, which is asserted since key events go to the
        // active window.
        const auto activate = [](QWidget* window) {
            window->show();
            window->activateWindow();
            return QTest::qWaitForWindowActive(window);
        };
        const auto press = [](QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers) {
            QWidget* focus = QApplication::focusWidget();
            // The key goes to the focused widget when it belongs to this window, otherwise to the
            // window itself.
            QTest::keyClick(focus && focus->window() == window ? focus : window, key, modifiers);
            QCoreApplication::processEvents();
        };

        ASSERT_TRUE(activate(preferences));
        // The generator's shortcut works from the preferences window and shows the generator.
        press(preferences, Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_TRUE(generator->isVisible());
        for (QWidget* window : {generator, preferences}) {
            SCOPED_TRACE(window->objectName().toStdString());
            ASSERT_TRUE(activate(window));
            const int quits = delegate.quitRequests;
            press(window, Qt::Key_Q, Qt::ControlModifier);
            // Ctrl+Q counts as exactly one quit request from either window.
            EXPECT_EQ(delegate.quitRequests, quits + 1);
            const int created = controller.newDocumentCalls;
            press(window, Qt::Key_N, Qt::ControlModifier);
            EXPECT_EQ(controller.newDocumentCalls, created + 1);
            // A document's command finds nothing to act on here.
            QAction* save = nullptr;
            // Finds the window's Save action by its shortcut; with no document to act on it stays
            // disabled.
            for (QAction* action : window->actions())
                if (action->shortcut() == QKeySequence(QKeySequence::Save))
                    save = action;
            ASSERT_NE(save, nullptr);
            EXPECT_FALSE(save->isEnabled());
            // Close has no document here either: it closes the window itself.
            const QKeySequence close(QKeySequence::Close);
            QWidget* focus = QApplication::focusWidget();
            QTest::keySequence(focus && focus->window() == window ? focus : window, close);
            QCoreApplication::processEvents();
            EXPECT_FALSE(window->isVisible()) << close.toString().toStdString();
            // Close hid the window without asking to quit, so the quit count is unchanged.
            EXPECT_EQ(delegate.quitRequests, quits + 1);
        }
        preferences->hide();
        generator->hide();
    }
    CommandRegistry::shared().mainMenu() = savedMenu;
}

// The delegate with the user guide written out to a folder of the test's own.
class GuideDelegate : public MyAppDelegate {
public:
    QString folder;
    QString resource;

protected:
    // Points the guide into a temporary folder, so the test writes it there instead of into the
    // real cache.
    QString userGuideFolder() const override { return folder; }
    QString userGuideResourcePath() const override
    {
        // An empty resource falls back to the base class path, so only the missing-guide case
        // overrides it.
        return resource.isEmpty() ? MyAppDelegate::userGuideResourcePath() : resource;
    }
};

TEST(UserGuideTest, OpensTheShippedGuideInTheBrowser)
{
    TemporaryUserDefaults defaults;
    FakeWorkspace workspace;
    QTemporaryDir dir;
    GuideDelegate delegate;
    delegate.folder = dir.filePath("cache/keymora");
    EXPECT_EQ(delegate.getUserGuideName(), "Keymora User Guide");
    EXPECT_EQ(delegate.getAppStantment(), "The password manager for macOS and iOS");

    EXPECT_TRUE(delegate.performAction("openUserGuide", nullptr));
    ASSERT_EQ(workspace.openedFiles.size(), 1);
    const QString path = workspace.openedFiles.first();
    EXPECT_EQ(QFileInfo(path).fileName(), "Keymora User Guide.html");
    QFile guide(path);
    ASSERT_TRUE(guide.open(QIODevice::ReadOnly));
    const QByteArray html = guide.readAll();
    EXPECT_TRUE(html.startsWith("<!DOCTYPE html>"));
    EXPECT_TRUE(html.contains("<title>Keymora User Guide</title>"));
    // The written guide has no read or write permission for group or others.
    EXPECT_EQ(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                                          QFileDevice::WriteOther),
              QFileDevice::Permissions());

    // Opening it again writes it again.
    delegate.openUserGuide();
    // Each open writes the file again and opens it once more.
    EXPECT_EQ(workspace.openedFiles.size(), 2);

    // A guide that is missing opens nothing and says nothing.
    delegate.resource = ":/userguide/missing.html";
    delegate.openUserGuide();
    // A missing resource opens nothing, and the count stays at two.
    EXPECT_EQ(workspace.openedFiles.size(), 2);
}

TEST(SupportLinksTest, HelpMenuItemsReachThePages)
{
    TemporaryUserDefaults defaults;
    FakeWorkspace workspace;
    MyAppDelegate delegate;
    for (const char* action : {"visitUs", "webSite", "visitAppUrl", "twitter", "visitTwitter", "emailUs", "emailSupport"})
        EXPECT_TRUE(delegate.performAction(action, nullptr)) << action;
    // Each of the seven actions opens one address, every one https or mailto.
    ASSERT_EQ(workspace.openedUrls.size(), 7);
    for (const QUrl& url : std::as_const(workspace.openedUrls))
        EXPECT_TRUE(url.scheme() == "https" || url.scheme() == "mailto") << url.toString().toStdString();
    // The store pages have no address here: nothing offers them.
    EXPECT_FALSE(delegate.respondsToAction("openAppStorePage"));
    EXPECT_FALSE(delegate.respondsToAction("openAppStoreList"));
}

} // namespace

namespace {

using namespace mydocument_testing;
using Content = Pasteboard::Content;

// Saved documents in the shared document controller, with the application delegate the
// program uses: its hooks reach the documents, its status item is a recording one.
class DelegateAndDocumentsTest : public MyDocumentTest {
protected:
    void SetUp() override
    {
        MyDocumentTest::SetUp();
        // setShared returns the controller it replaced, which TearDown puts back.
        previousController = DocumentController::setShared(&controller);
        auto item = std::make_unique<FakeStatusItem>();
        statusItem = item.get();
        // The delegate takes ownership of the status item; the raw pointer kept above stays valid
        // only while the delegate lives.
        delegate = std::make_unique<MyAppDelegate>(nullptr, std::move(item));
        // The hooks let documents reach the delegate; TearDown clears them before the delegate is
        // destroyed.
        MyDocument::setApplicationHooks(MyAppDelegate::documentHooks());
        // Whatever the test machine's state, the delegate starts from an active application.
        delegate->autoLockTimer()->applicationStateChanged(Qt::ApplicationActive);
    }
    void TearDown() override
    {
        // The documents go first, then the hooks, then the delegate, and only then is the previous
        // controller restored, so no document calls a hook after its delegate is gone.
        MyDocumentTest::TearDown();
        MyDocument::setApplicationHooks({});
        delegate.reset();
        DocumentController::setShared(previousController);
    }
    MyDocument* inController(MyDocument* doc)
    {
        controller.addDocument(doc);
        return doc;
    }
    void fillSelected(MyDocument* doc, const QString& userID, const QString& password)
    {
        // Writes the credentials into the selected record and tells the record controller about
        // the change, then spins events so the document sees it.
        const DictionaryPtr record = doc->context()->recordController()->lastSelectedObject();
        record->insert(RecordKey::userID, Value(userID));
        record->insert(RecordKey::password, Value(password));
        record->insert(RecordKey::url, Value(QStringLiteral("https://example.com/login")));
        doc->context()->recordController()->objectDidChange(record);
        spin();
    }

    TemporaryUserDefaults defaults;
    FakePasteboard pasteboard;
    FakeWorkspace workspace;
    DocumentController controller;
    DocumentController* previousController = nullptr;
    FakeStatusItem* statusItem = nullptr;
    std::unique_ptr<MyAppDelegate> delegate;
};

TEST_F(DelegateAndDocumentsTest, PushCopiesTheUserIDOpensTheAddressAndTheItemHandsOutThePassword)
{
    MyDocument* doc = inController(savedDocument());
    fillSelected(doc, QStringLiteral("user"), QStringLiteral("pass word"));
    // A push copies the user ID as plain text, opens the record's address, and installs a status
    // item that keeps the password.
    doc->performAction(QStringLiteral("pushAndPull"), nullptr);

    ASSERT_EQ(pasteboard.writes.size(), 1);
    EXPECT_EQ(pasteboard.string(), QStringLiteral("user"));
    EXPECT_EQ(pasteboard.writes.last().content, Content::Plain);
    ASSERT_EQ(workspace.openedUrls.size(), 1);
    EXPECT_EQ(workspace.openedUrls.first(), QUrl(QStringLiteral("https://example.com/login")));
    EXPECT_TRUE(statusItem->isInstalled());
    EXPECT_TRUE(delegate->pullMenuIsOn());
    EXPECT_FALSE(statusItem->lastImage.isNull());
    // The removal time comes from disposePasswordIconAfter, registered as 20 seconds, so 20000 ms.
    EXPECT_EQ(delegate->passwordStatusItem()->removePullMenuTimer()->interval(), 20000);

    // A click within the time: exactly the password, as a secret, and the item goes.
    statusItem->click();
    ASSERT_EQ(pasteboard.writes.size(), 2);
    EXPECT_EQ(pasteboard.string(), QStringLiteral("pass word"));
    // The password goes to the clipboard as secret content, unlike the plain user ID.
    EXPECT_EQ(pasteboard.writes.last().content, Content::Secret);
    EXPECT_FALSE(statusItem->isInstalled());
    EXPECT_FALSE(delegate->pullMenuIsOn());
    statusItem->click(); // gone: nothing more
    EXPECT_EQ(pasteboard.writes.size(), 2);
}

TEST_F(DelegateAndDocumentsTest, ASecondPushReplacesTheFirstAndNoClickLeavesTheClipboard)
{
    defaults->setInteger(QStringLiteral("disposePasswordIconAfter"), 5);
    MyDocument* doc = inController(savedDocument());
    fillSelected(doc, QStringLiteral("first"), QStringLiteral("password-1"));
    doc->performAction(QStringLiteral("pushAndPull"), nullptr);
    QTimer* removal = delegate->passwordStatusItem()->removePullMenuTimer();
    // The 5 seconds set above give 5000 ms.
    EXPECT_EQ(removal->interval(), 5000);

    doc->context()->recordController()->setSelectionIndex(0);
    fillSelected(doc, QStringLiteral("second"), QStringLiteral("password-2"));
    doc->performAction(QStringLiteral("pushAndPull"), nullptr);
    // The second push removes the first item and installs a new one, and its password replaces the
    // first.
    EXPECT_EQ(statusItem->installs, 2);
    EXPECT_EQ(statusItem->removals, 1);
    EXPECT_TRUE(statusItem->isInstalled());
    EXPECT_TRUE(removal->isActive()); // its time starts at the second push
    statusItem->click();
    EXPECT_EQ(pasteboard.string(), QStringLiteral("password-2"));

    // Pushed and never clicked: the item and the kept password go, the clipboard stays.
    doc->performAction(QStringLiteral("pushAndPull"), nullptr);
    const int writes = int(pasteboard.writes.size());
    // When the removal timer fires, the item and the kept password go, but the clipboard keeps the
    // user ID of the last push.
    fireTimer(removal);
    EXPECT_FALSE(statusItem->isInstalled());
    EXPECT_FALSE(delegate->passwordStatusItem()->hasPasswordToPull());
    EXPECT_EQ(pasteboard.writes.size(), writes);
    EXPECT_EQ(pasteboard.string(), QStringLiteral("second"));
}

// A document that locks or closes takes back the password it pushed: the item goes with the
// kept password, and a click after that puts nothing on the clipboard. The password clicked
// out before is withdrawn from the clipboard; another document's push stays.
TEST_F(DelegateAndDocumentsTest, LockAndCloseTakeBackTheDocumentsPushedPassword)
{
    struct Case {
        const char* what;
        bool close;          // else lock
        bool clickedBefore;  // the item was clicked before the lock or close
        bool otherDocument;  // the push came from another document, which stays open
    };
    const Case cases[] = {
        {"lock", false, false, false},
        {"close", true, false, false},
        {"clicked, then lock", false, true, false},
        {"clicked, then close", true, true, false},
        {"another document locks", false, false, true},
        {"another document closes", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // QPointer, since locking or closing can delete a document and the cleanup below must see
        // that.
        const QPointer<MyDocument> pushing = inController(savedDocument());
        QPointer<MyDocument> ending = pushing;
        if (c.otherDocument) {
            // The fixture's path names the file each saved document uses; it is changed only long
            // enough for the second document to save elsewhere.
            path = dir.filePath(QStringLiteral("other.kymo"));
            ending = inController(savedDocument());
            path = dir.filePath(QStringLiteral("passwords.kymo"));
        }
        fillSelected(pushing, QStringLiteral("user"), QStringLiteral("pushed password"));
        pushing->performAction(QStringLiteral("pushAndPull"), nullptr);
        ASSERT_TRUE(statusItem->isInstalled());
        if (c.clickedBefore) {
            statusItem->click();
            ASSERT_EQ(pasteboard.string(), QStringLiteral("pushed password"));
        }
        const qsizetype writes = pasteboard.writes.size();

        if (c.close)
            closeThroughTheWindow(ending);
        else
            lockThroughTheWindow(ending);

        if (c.otherDocument) {
            EXPECT_TRUE(statusItem->isInstalled());
            EXPECT_TRUE(delegate->passwordStatusItem()->hasPasswordToPull());
            EXPECT_EQ(pasteboard.writes.size(), writes);
            statusItem->click();
            EXPECT_EQ(pasteboard.string(), QStringLiteral("pushed password"));
        } else {
            EXPECT_FALSE(statusItem->isInstalled());
            EXPECT_FALSE(delegate->pullMenuIsOn());
            EXPECT_FALSE(delegate->passwordStatusItem()->hasPasswordToPull());
            // The user ID copied by the push, and the password clicked out, are gone.
            EXPECT_EQ(pasteboard.string(), QString());
            const qsizetype after = pasteboard.writes.size();
            statusItem->click();
            EXPECT_EQ(pasteboard.writes.size(), after);
            EXPECT_EQ(pasteboard.string(), QString());
        }
        pasteboard.writes.clear();
        // Closes whatever is still open and not already closing, so each case starts with no
        // documents.
        for (const QPointer<MyDocument>& doc : {pushing, ending})
            if (doc && !doc->isClosing())
                doc->close();
        spin();
    }
}

TEST_F(DelegateAndDocumentsTest, InactiveApplicationLocksEverySavedDocumentOnce)
{
    struct Case {
        qint64 interval;
        int expectedMs; // 0: no timer
    };
    // Same interval rule as the timer suite: 0 and -5 start nothing, 10 is raised to 30000 ms, and
    // 45 gives 45000 ms.
    for (const Case c : {Case{0, 0}, Case{-5, 0}, Case{10, 30000}, Case{45, 45000}}) {
        SCOPED_TRACE(c.interval);
        defaults->setObject(QStringLiteral("autolocBackgroundEnabled"), true);
        defaults->setInteger(QStringLiteral("autolocBackgroundInterval"), c.interval);
        MyDocument* saved = inController(savedDocument());
        // This document is never saved, so the automatic lock must leave it alone.
        MyDocument* untitled = inController(track(newProtectedDocument()));
        AutoLockTimer* timer = delegate->autoLockTimer();

        timer->applicationStateChanged(Qt::ApplicationInactive);
        ASSERT_EQ(timer->isPending(), c.expectedMs > 0);
        if (c.expectedMs == 0) {
            timer->applicationStateChanged(Qt::ApplicationActive);
            EXPECT_FALSE(saved->isEncrypted());
            // Both documents are closed before the next case adds its own.
            saved->close();
            untitled->close();
            continue;
        }
        EXPECT_EQ(timer->repeatingAutomaticLockTimer()->interval(), c.expectedMs);
        fireTimer(timer->repeatingAutomaticLockTimer());
        spin();
        EXPECT_TRUE(saved->isEncrypted());
        EXPECT_FALSE(untitled->isEncrypted()); // never saved: left alone
        EXPECT_FALSE(timer->isPending());      // one lock per inactive period

        // Unlocked again while away, nothing locks it a second time in that period.
        saved->submitPasswordToDecrypt(kPassword);
        spin();
        EXPECT_FALSE(saved->isEncrypted());
        timer->applicationStateChanged(Qt::ApplicationActive);
        saved->close();
        untitled->close();
    }
}

TEST_F(DelegateAndDocumentsTest, ComingBackBeforeTheTimeLocksNothing)
{
    defaults->setObject(QStringLiteral("autolocBackgroundEnabled"), true);
    MyDocument* doc = inController(savedDocument());
    AutoLockTimer* timer = delegate->autoLockTimer();
    timer->applicationStateChanged(Qt::ApplicationInactive);
    ASSERT_TRUE(timer->isPending());
    // With only the switch set, the interval is the registered 120 seconds, so 120000 ms.
    EXPECT_EQ(timer->repeatingAutomaticLockTimer()->interval(), 120000);
    timer->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_FALSE(timer->isPending());
    spin();
    EXPECT_FALSE(doc->isEncrypted());

    // With the option off, being away starts nothing.
    defaults->setObject(QStringLiteral("autolocBackgroundEnabled"), false);
    timer->applicationStateChanged(Qt::ApplicationInactive);
    // With the switch off, going inactive starts no timer.
    EXPECT_FALSE(timer->isPending());
}

} // namespace
