/*
 * Tests the update check against a real HTTPS server on the local machine. Each case points the
 * checker's four mirrors at server routes and starts a check. It then runs the event loop until
 * the checker stops reporting that it is checking, and compares three things: the alerts the fake
 * presenter recorded, the last-check date in the temporary defaults, and the addresses the fake
 * workspace was asked to open. PhoneHomeTest shares one server across its suite, while every test
 * gets fresh defaults, fakes and checker. StallingServerTest starts a server per test whose first
 * connections never finish TLS, to cover time-outs, cancelling and the progress window. The last
 * two tests call the parser and the address filter directly, with no server.
 */
#include "shell/update/qxphonehome.h"

#include "shell/registered_defaults.h"
#include "shell/update/update_check_progress_window.h"
#include "shell/update/update_test_server.h"

#include "support/temporary_user_defaults.h"
#include "support/fake_alert_presenter.h"
#include "support/fake_clock.h"
#include "support/fake_workspace.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QPushButton>

#include <memory>

namespace {

// Message texts of the three answers a check can give; alertMessages joins recorded messages, so a
// single alert compares equal to exactly one of these.
const QString kUpdateAvailable = "There is an update available for Keymora";
const QString kUpToDate = "Keymora is up to date";
const QString kFailure = "Keymora was not able to connect to the Orvane server";

// Runs the event loop until `condition` holds (bounded); false when it never did.
template <typename Condition>
bool waitUntil(Condition condition)
{
    // The whole wait is bounded at 60 seconds; each pass handles events for at most 50 ms, so the
    // condition is polled at least that often.
    const QDeadlineTimer deadline(60000);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    // Evaluated once more after the loop, so the result reflects the final state whether the
    // condition held or the deadline passed.
    return condition();
}

class PhoneHomeTest : public ::testing::Test {
public:
    // Starting the server runs openssl for a fresh certificate and launches a Python process, so
    // the suite does it once rather than per test.
    static void SetUpTestSuite() { server = std::make_unique<UpdateTestServer>(); }
    static void TearDownTestSuite() { server.reset(); }

protected:
    void SetUp() override
    {
        // A server that failed to start ends SetUp here, the test body is skipped, and the
        // server's own error text is printed.
        ASSERT_TRUE(server->ok()) << server->error().toStdString();
        // The temporary defaults start empty each test, so the registered values must be in place
        // before the checker reads any key.
        defaults->registerDefaults(registeredDefaultValues());
        // Trusts the server's certificate, bypasses any environment proxy and uses the default
        // 30000 ms time-out; some tests override this.
        home.setFetchConfiguration(server->configuration());
        // Every test starts with all four mirrors on the newer-release route unless it calls
        // useMirrors again.
        useMirrors({"/newer.plist"});
    }

    // The mirrors: paths on the test server, or full addresses.
    void useMirrors(QStringList mirrors)
    {
        // Entries starting with '/' become https addresses on this suite's server; full addresses
        // such as downUrl, plainUrl or plain junk pass through unchanged.
        for (QString& mirror : mirrors)
            if (mirror.startsWith('/'))
                mirror = server->url(mirror);
        // Pads to four by repeating the last entry, so {"/missing"} becomes four copies; it needs
        // at least one entry, and entries past the fourth are ignored.
        while (mirrors.size() < 4)
            mirrors.append(mirrors.constLast());
        // 40302 is the running release; AlertTextsNameTheReleases shows it displayed as 4.3.2.
        home.SetValueAppRelease(40302, "Keymora", mirrors.at(0), mirrors.at(1), mirrors.at(2), mirrors.at(3));
    }

    // Runs the event loop until the check under way has ended (bounded).
    void waitForCheck()
    {
        // Being ASSERT inside a void helper, a failure returns only from this helper; the calling
        // test goes on to its next checks.
        ASSERT_TRUE(waitUntil([&] { return !home.isChekingUpdateSystem(); })) << "the check did not end";
    }

    // The messages of the alerts shown, one line each (readable in a failure).
    std::string alertMessages() const
    {
        // With no alerts the result is the empty string, which is what cases expecting silence
        // compare against.
        QStringList messages;
        for (const AlertRequest& request : alerts.requests)
            messages.append(request.messageText);
        return messages.join('\n').toStdString();
    }

    // An invalid date here means no check has been recorded, which the tests read as a failed or
    // never-run fetch.
    QDateTime lastCheck() const { return defaults->dateForKey(DefaultsKey::lastCheckDateForUpdate); }

    // Shared by every test of the suite; defined below and null until SetUpTestSuite runs.
    static std::unique_ptr<UpdateTestServer> server;
    TemporaryUserDefaults defaults;
    FakeAlertPresenter alerts;
    FakeWorkspace workspace;
    // A successful check records this fake time, so tests compare the stored date with clock.time
    // instead of wall time.
    FakeClock clock;
    // Declared last, so it is built after the fakes it uses and destroyed before them.
    QXPhoneHome home;
};

std::unique_ptr<UpdateTestServer> PhoneHomeTest::server;

// One server route and what a check the user asked for must leave behind.
struct AnswerCase {
    const char* mirror;
    QString alert;      // the alert the menu item shows; empty: none
    bool recordsTheDay; // a successful fetch
    // Only the hanging route lowers this, to 300 ms, so its time-out fires quickly instead of
    // after 30 seconds.
    int timeout = 30000;
};

TEST_F(PhoneHomeTest, TheMenuItemReportsEachAnswer)
{
    const AnswerCase cases[] = {
        {"/newer.plist", kUpdateAvailable, true},
        {"/newer-major.plist", kUpdateAvailable, true},
        {"/binary.plist", kUpdateAvailable, true},
        {"/equal.plist", kUpToDate, true},
        {"/older.plist", kUpToDate, true},
        {"/no-lra.plist", QString(), true},     // a list without a release says nothing
        {"/string-lra.plist", QString(), true}, // a release that is not an integer is none
        {"/real-lra.plist", QString(), true},
        {"/array.plist", kFailure, false},      // not a dictionary
        {"/not-a-plist", kFailure, false},
        {"/error500.plist", kFailure, false},   // a list under an error status is not used
        {"/missing", kFailure, false},          // 404
        {"/big.plist", kFailure, false},        // 3 MB, announced
        {"/big-unannounced.plist", kFailure, false},
        {"/redirect-http", kFailure, false},    // never follows a redirect to http (which answers)
        {"/redirect-https", kUpdateAvailable, true},
        {"/hang", kFailure, false, 300},        // no answer within the time-out
    };
    // The fixture is reused across cases, so the date, alerts, configuration and mirrors are reset
    // each time round.
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.mirror);
        // Without this, a date recorded by the previous case would make lastCheck() valid even
        // where this case records nothing.
        defaults->removeObjectForKey(DefaultsKey::lastCheckDateForUpdate);
        alerts.requests.clear();
        // Set per case so the 300 ms hang time-out does not leak into later cases.
        home.setFetchConfiguration(server->configuration(c.timeout));
        // One route padded to four mirrors, so a failing route fails on every mirror and the
        // failure alert comes.
        useMirrors({c.mirror});
        // Only cases expecting an alert script an answer for it.
        if (!c.alert.isEmpty())
            alerts.answer(kAlertFirstButtonReturn + 9); // no button: close
        home.checkForLastReleaseAvailableWithNotify();
        // The check is already under way when the call returns, before any network event is
        // handled.
        EXPECT_TRUE(home.isChekingUpdateSystem());
        waitForCheck();
        EXPECT_EQ(alertMessages(), c.alert.toStdString());
        // A date is recorded exactly when the fetch succeeded, even when the list yields no alert,
        // as in the three silent cases.
        EXPECT_EQ(lastCheck().isValid(), c.recordsTheDay);
        if (c.recordsTheDay) {
            EXPECT_EQ(lastCheck(), clock.time);
        }
        // None of the scripted answers opens an address.
        EXPECT_TRUE(workspace.openedUrls.isEmpty());
    }
}

TEST_F(PhoneHomeTest, AlertTextsNameTheReleases)
{
    // Both texts name the running release 40302 as 4.3.2; only the newest release differs.
    const struct {
        const char* mirror;
        QString informative;
    } cases[] = {
        {"/newer.plist", "You are using release: 4.3.2\nLatest available release is: 4.3.3\n"
                         "Orvane recommends to use always the latest release"},
        {"/newer-major.plist", "You are using release: 4.3.2\nLatest available release is: 4.4\n"
                               "Orvane recommends to use always the latest release"},
    };
    for (const auto& c : cases) {
        alerts.requests.clear();
        useMirrors({c.mirror});
        // Dismisses the update alert without opening anything.
        alerts.answerButton("Later");
        home.checkForLastReleaseAvailableWithNotify();
        waitForCheck();
        ASSERT_EQ(alerts.requests.size(), 1);
        const AlertRequest& request = alerts.requests.first();
        EXPECT_EQ(request.informativeText, c.informative);
        EXPECT_EQ(request.buttons, QStringList({"Download Update", "Download Page", "Later"}));
        EXPECT_EQ(request.style, AlertRequest::Style::Warning);
    }

    alerts.requests.clear();
    useMirrors({"/equal.plist"});
    alerts.answerButton("Close");
    home.checkForLastReleaseAvailableWithNotify();
    waitForCheck();
    ASSERT_EQ(alerts.requests.size(), 1);
    EXPECT_EQ(alerts.requests.first().informativeText,
              "You are using the latest available release.\nIf you like, you can go to the Orvane download page to "
              "manually check it.\n\nVisit us and see all the macOS software we have available.\nWe are one of the "
              "developers in the world with more macOS apps!\n");
    EXPECT_EQ(alerts.requests.first().buttons, QStringList({"Go to Orvane Download Page", "Close"}));

    alerts.requests.clear();
    // Nothing listens on port 1, so every mirror fails to connect and the connection-failure texts
    // appear.
    useMirrors({server->downUrl()});
    alerts.answerButton("OK");
    home.checkForLastReleaseAvailableWithNotify();
    waitForCheck();
    ASSERT_EQ(alerts.requests.size(), 1);
    EXPECT_EQ(alerts.requests.first().informativeText,
              "It was not possible to enstablish a internet connection on the net with the Orvane upgrade server. "
              "Check your internet connection or try later.");
    EXPECT_EQ(alerts.requests.first().buttons, QStringList({"OK"}));
}

TEST_F(PhoneHomeTest, ButtonsOpenOnlyHttpsAddresses)
{
    const struct {
        const char* mirror;
        const char* button;
        QString opened; // empty: nothing
    } cases[] = {
        {"/newer.plist", "Download Update", "https://downloads.example.org/keymora.zip"},
        {"/newer.plist", "Download Page", "https://www.example.org/keymora/"},
        {"/newer.plist", "Later", QString()},
        {"/equal.plist", "Go to Orvane Download Page", "https://www.example.org/keymora/"},
        {"/unsafe-links.plist", "Download Update", QString()}, // http://
        {"/unsafe-links.plist", "Download Page", QString()},   // javascript:
        {"/relative-links.plist", "Download Update", QString()},
        {"/relative-links.plist", "Download Page", QString()},
    };
    for (const auto& c : cases) {
        // Names both route and button, since several cases share a route.
        SCOPED_TRACE(std::string(c.mirror) + " " + c.button);
        workspace.openedUrls.clear();
        useMirrors({c.mirror});
        alerts.answerButton(c.button);
        home.checkForLastReleaseAvailableWithNotify();
        waitForCheck();
        // No answer left over means the alert offering this button was actually shown and
        // answered.
        EXPECT_EQ(alerts.pendingAnswers(), 0);
        if (c.opened.isEmpty()) {
            EXPECT_TRUE(workspace.openedUrls.isEmpty());
        } else {
            // Exactly one address is opened, and it is the one from the list.
            EXPECT_EQ(workspace.openedUrls, QList<QUrl>{QUrl(c.opened)});
        }
    }
}

TEST_F(PhoneHomeTest, MirrorsAreTriedInOrder)
{
    // The first two are down (nothing listening, then a 404); the third answers.
    useMirrors({server->downUrl(), "/missing", "/newer.plist", "/equal.plist"});
    alerts.answerButton("Later");
    home.checkForLastReleaseAvailableWithNotify();
    waitForCheck();
    // The update alert proves the third mirror answered; had the fourth been reached, the answer
    // would be up to date.
    EXPECT_EQ(alertMessages(), kUpdateAvailable.toStdString());

    // Addresses that are not https are never tried.
    alerts.requests.clear();
    // The plain-HTTP route would report a newer release, so an up-to-date answer proves only the
    // fourth, https, mirror was fetched.
    useMirrors({server->plainUrl("/newer.plist"), "ftp://127.0.0.1/x", "not an address", "/equal.plist"});
    alerts.answerButton("Close");
    home.checkForLastReleaseAvailableWithNotify();
    waitForCheck();
    EXPECT_EQ(alertMessages(), kUpToDate.toStdString());
}

TEST_F(PhoneHomeTest, AServerNotTrustedIsNotAnswer)
{
    // The same server, without its certificate among the trusted ones.
    UpdateListFetcher::Configuration untrusted = server->configuration();
    // Without the extra certificate, the server's self-signed certificate fails verification on
    // all four mirrors.
    untrusted.extraCaCertificates.clear();
    home.setFetchConfiguration(untrusted);
    alerts.answerButton("OK");
    home.checkForLastReleaseAvailableWithNotify();
    waitForCheck();
    EXPECT_EQ(alertMessages(), kFailure.toStdString());
    // A rejected server counts as a failed fetch and records no date.
    EXPECT_FALSE(lastCheck().isValid());
}

TEST_F(PhoneHomeTest, ASecondRequestWhileCheckingGivesOneAnswer)
{
    alerts.answerButton("Later");
    home.checkForLastReleaseAvailableWithNotify();
    // Issued while the first check is still running; exactly one alert must follow.
    home.checkForLastReleaseAvailableWithNotify();
    waitForCheck();
    EXPECT_EQ(alertMessages(), kUpdateAvailable.toStdString());
}

TEST_F(PhoneHomeTest, LaunchChecksAtMostOnceADay)
{
    // With reports enabled, startupProcedure may check at launch; the date decides whether it
    // does.
    defaults->setBool(DefaultsKey::notifyUpdate, true);

    // Checked today already: no network at all.
    defaults->setDate(DefaultsKey::lastCheckDateForUpdate, clock.time);
    home.startupProcedure();
    // Already checked today: nothing starts, so isChekingUpdateSystem stays false immediately.
    EXPECT_FALSE(home.isChekingUpdateSystem());
    home.dailySilentCheckForLastReleaseAvailable();
    EXPECT_FALSE(home.isChekingUpdateSystem());

    // Checked yesterday: a check that reports a newer release ...
    defaults->setDate(DefaultsKey::lastCheckDateForUpdate, clock.time.addDays(-1));
    alerts.answerButton("Later");
    home.startupProcedure();
    EXPECT_TRUE(home.isChekingUpdateSystem());
    waitForCheck();
    EXPECT_EQ(alertMessages(), kUpdateAvailable.toStdString());
    // The launch check's success moves the date to today's fake time.
    EXPECT_EQ(lastCheck(), clock.time);

    // ... and nothing else.
    alerts.requests.clear();
    for (const char* mirror : {"/equal.plist", "/missing"}) {
        // Reset to yesterday each round; otherwise the equal-release success would set today's
        // date and the next launch would skip its check.
        defaults->setDate(DefaultsKey::lastCheckDateForUpdate, clock.time.addDays(-1));
        useMirrors({mirror});
        home.startupProcedure();
        waitForCheck();
    }
    // A launch check alerts only for a newer release: neither up to date nor failure is announced.
    EXPECT_TRUE(alerts.requests.isEmpty());
    // A failed fetch records nothing: the next launch that day tries again.
    EXPECT_EQ(lastCheck(), clock.time.addDays(-1));
    // Yesterday's date still counts as not today.
    EXPECT_TRUE(home.lastCheckNotToday());
}

TEST_F(PhoneHomeTest, WithoutReportsTheLaunchNeitherChecksNorInvites)
{
    defaults->setBool(DefaultsKey::notifyUpdate, false);
    // Ninety-one days would earn an invitation in the next test, but startupProcedure with reports
    // off neither invites nor checks.
    for (const int daysAgo : {-1, 91, 1}) { // -1: never checked
        SCOPED_TRACE(daysAgo);
        if (daysAgo < 0)
            defaults->removeObjectForKey(DefaultsKey::lastCheckDateForUpdate);
        else
            defaults->setDate(DefaultsKey::lastCheckDateForUpdate, clock.time.addDays(-daysAgo));
        home.startupProcedure();
        // A check starts at once when it starts at all: none did, so nothing was fetched.
        EXPECT_FALSE(home.isChekingUpdateSystem());
        EXPECT_TRUE(alerts.requests.isEmpty()) << alertMessages();
    }
    // The last round set one day ago, and no check ran to change it.
    EXPECT_EQ(lastCheck(), clock.time.addDays(-1));
}

TEST_F(PhoneHomeTest, TheInvitationComesAfterNinetyDays)
{
    defaults->setBool(DefaultsKey::notifyUpdate, false);
    const struct {
        int daysAgo; // -1: never checked
        QString message; // empty: no invitation
    } cases[] = {
        {91, "It is more then 90 days this app doesn't report to you for updates.\n"
             "Would you like that Keymora informs you now for any available update?"},
        {-1, "Would you like that Keymora informs you now for any available update?"},
        {89, QString()},
        {1, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.daysAgo);
        alerts.requests.clear();
        if (c.daysAgo < 0)
            defaults->removeObjectForKey(DefaultsKey::lastCheckDateForUpdate);
        else
            defaults->setDate(DefaultsKey::lastCheckDateForUpdate, clock.time.addDays(-c.daysAgo));
        if (!c.message.isEmpty())
            alerts.answerButton("Cancel");
        home.inCaseInviteToCheckForLastReleaseAvailable();
        // The invitation itself, answered with Cancel or not shown, never starts a check.
        EXPECT_FALSE(home.isChekingUpdateSystem());
        if (c.message.isEmpty()) {
            EXPECT_TRUE(alerts.requests.isEmpty());
            continue;
        }
        ASSERT_EQ(alerts.requests.size(), 1);
        const AlertRequest& invitation = alerts.requests.first();
        EXPECT_EQ(invitation.messageText, c.message);
        EXPECT_EQ(invitation.informativeText, "Suggested option is to have the update report enabled.\n"
                                              "Use the Preference Dialog to enable this feature.");
        EXPECT_EQ(invitation.style, AlertRequest::Style::Warning);
        EXPECT_EQ(invitation.buttons, QStringList({"OK", "Orvane Site", "Cancel"}));
    }
}

TEST_F(PhoneHomeTest, OkInTheInvitationAnswersEvenWhileASilentCheckRuns)
{
    defaults->setBool(DefaultsKey::notifyUpdate, false);
    for (const char* mirror : {"/newer.plist", "/equal.plist"}) {
        SCOPED_TRACE(mirror);
        alerts.requests.clear();
        defaults->removeObjectForKey(DefaultsKey::lastCheckDateForUpdate);
        useMirrors({mirror});
        // Answers the invitation, which appears while the silent check below is still fetching.
        alerts.answerButton("OK"); // while the silent check is still fetching
        // The result alert that follows gets a code no button has, as in
        // TheMenuItemReportsEachAnswer.
        alerts.answerWhenUnscripted = kAlertFirstButtonReturn + 9;
        // The silent check starts first, so the invitation's OK arrives while a check is already
        // running.
        home.dailySilentCheckForLastReleaseAvailable();
        home.inCaseInviteToCheckForLastReleaseAvailable();
        waitForCheck();
        // First the invitation, then the check's answer: OK still yields a visible answer instead
        // of leaving it to the silent check.
        ASSERT_EQ(alerts.requests.size(), 2);
        EXPECT_EQ(alerts.requests.at(1).messageText,
                  QString(mirror) == "/newer.plist" ? kUpdateAvailable : kUpToDate);
    }

    // "Orvane Site" opens the maker's site.
    alerts.requests.clear();
    defaults->removeObjectForKey(DefaultsKey::lastCheckDateForUpdate);
    alerts.answerButton("Orvane Site");
    home.inCaseInviteToCheckForLastReleaseAvailable();
    EXPECT_EQ(workspace.openedUrls, QList<QUrl>{QUrl("https://www.orvane.com/")});
}

// A server whose first connections accept TCP and never complete TLS: the checks that
// meet them must give up on them for good, so that a later check reaches the server anew.
class StallingServerTest : public ::testing::Test {
protected:
    // Each test starts its own server because the stall count applies only to the server's first
    // connections.
    void useServer(int stallFirst)
    {
        server = std::make_unique<UpdateTestServer>(stallFirst);
        ASSERT_TRUE(server->ok()) << server->error().toStdString();
        const QString mirror = server->url("/newer.plist");
        // All four mirrors use the same route, so with four stalls the first check meets a stalled
        // connection on every mirror, as stalledTotal confirms.
        home.SetValueAppRelease(40302, "Keymora", mirror, mirror, mirror, mirror);
    }

    // Per test, unlike PhoneHomeTest's shared server.
    std::unique_ptr<UpdateTestServer> server;
    TemporaryUserDefaults defaults;
    FakeAlertPresenter alerts;
    FakeWorkspace workspace;
    FakeClock clock;
    QXPhoneHome home;
};

TEST_F(StallingServerTest, ACheckAfterOneThatMetStalledMirrorsReachesTheServer)
{
    useServer(4);
    // Each mirror gives up quickly: all four stall.
    home.setFetchConfiguration(server->configuration(300));
    alerts.answerButton("OK");
    home.checkForLastReleaseAvailableWithNotify();
    ASSERT_TRUE(waitUntil([&] { return !home.isChekingUpdateSystem(); }));
    EXPECT_EQ(alerts.requests.size(), 1);
    EXPECT_EQ(alerts.requests.value(0).messageText, kFailure);
    // Counts come from report lines the server prints; stalledTotal reads whatever has arrived so
    // far.
    EXPECT_EQ(server->stalledTotal(), 4);
    // The connections given up on are closed, not left to hang.
    EXPECT_TRUE(waitUntil([&] { return server->stalledOpen() == 0; })) << server->stalledOpen() << " still open";

    // The next check opens a connection of its own, which the server answers.
    alerts.requests.clear();
    // Back to the full time-out, so the second check's fetch can complete.
    home.setFetchConfiguration(server->configuration());
    alerts.answerButton("Later");
    home.checkForLastReleaseAvailableWithNotify();
    ASSERT_TRUE(waitUntil([&] { return !home.isChekingUpdateSystem(); }));
    EXPECT_EQ(alerts.requests.size(), 1);
    EXPECT_EQ(alerts.requests.value(0).messageText, kUpdateAvailable);
    // The total stays at four, so the second check met no stalled connection and reached the
    // server afresh.
    EXPECT_EQ(server->stalledTotal(), 4);
}

TEST_F(StallingServerTest, ACheckTheUserAskedForShowsItRunsAndCanBeCancelled)
{
    useServer(1);
    home.setFetchConfiguration(server->configuration());
    // Bound to the checker; hidden until a check the user asked for starts.
    UpdateCheckProgressWindow window(&home);
    EXPECT_FALSE(window.isVisible());

    home.checkForLastReleaseAvailableWithNotify();
    EXPECT_TRUE(window.isVisible());
    const QList<QLabel*> labels = window.findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    // The label ends in a single ellipsis character, not three dots.
    EXPECT_EQ(labels.first()->text(), QString::fromUtf8("Checking for updates\u2026"));
    EXPECT_EQ(window.cancelButton()->text(), "Cancel");
    // The rest of the application stays usable meanwhile.
    EXPECT_EQ(window.windowModality(), Qt::NonModal);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // The mirror stalls; Cancel ends the check at once, says nothing and records nothing.
    ASSERT_TRUE(waitUntil([&] { return server->stalledOpen() == 1; }));
    window.cancelButton()->click();
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(home.isChekingUpdateSystem());
    EXPECT_FALSE(home.showsProgress());
    // One pass of the event loop lets any late result arrive before checking that nothing was
    // shown.
    QCoreApplication::processEvents();
    EXPECT_TRUE(alerts.requests.isEmpty());
    EXPECT_FALSE(defaults->dateForKey(DefaultsKey::lastCheckDateForUpdate).isValid());
    // Its connection is closed.
    EXPECT_TRUE(waitUntil([&] { return server->stalledOpen() == 0; })) << server->stalledOpen() << " still open";

    // The next check shows its progress until its answer comes, then only the answer.
    bool progressShownWithAnswer = true;
    // Records whether the progress window was still visible at the moment the answer alert
    // appeared.
    alerts.whileShown = [&](const AlertRequest&) { progressShownWithAnswer = window.isVisible(); };
    alerts.answerButton("Later");
    home.checkForLastReleaseAvailableWithNotify();
    EXPECT_TRUE(window.isVisible());
    ASSERT_TRUE(waitUntil([&] { return !home.isChekingUpdateSystem(); }));
    EXPECT_EQ(alerts.requests.size(), 1);
    EXPECT_EQ(alerts.requests.value(0).messageText, kUpdateAvailable);
    // The progress window was hidden before the answer alert showed.
    EXPECT_FALSE(progressShownWithAnswer);
    EXPECT_FALSE(window.isVisible());
    // The second check met no stall, since the server stalls only its first connection.
    EXPECT_EQ(server->stalledTotal(), 1);
}

TEST_F(StallingServerTest, ChecksAtLaunchRunUnseenUntilTheUserAsks)
{
    useServer(1);
    home.setFetchConfiguration(server->configuration());
    UpdateCheckProgressWindow window(&home);
    defaults->setBool(DefaultsKey::notifyUpdate, true);
    home.startupProcedure();
    // The launch check starts at once but shows no progress window.
    EXPECT_TRUE(home.isChekingUpdateSystem());
    EXPECT_FALSE(window.isVisible());

    // Asking while it runs makes it the user's: it shows, and closing the window cancels it.
    ASSERT_TRUE(waitUntil([&] { return server->stalledOpen() == 1; }));
    // Asking while the launch check runs does not start a second check; it shows the window for
    // the one running.
    home.checkForLastReleaseAvailableWithNotify();
    EXPECT_TRUE(window.isVisible());
    // Closing the window cancels the check just as its Cancel button does.
    window.close();
    EXPECT_FALSE(home.isChekingUpdateSystem());
    EXPECT_TRUE(waitUntil([&] { return server->stalledOpen() == 0; }));
    // Lets any late result arrive before checking that no alert was shown.
    QCoreApplication::processEvents();
    EXPECT_TRUE(alerts.requests.isEmpty());
}

TEST(UpdateListTest, ParsesOnlyDictionariesAndIntegerReleases)
{
    // Empty text and text that is not a property list both yield no list.
    EXPECT_FALSE(UpdateListFetcher::parse(""));
    EXPECT_FALSE(UpdateListFetcher::parse("garbage"));
    const auto list = UpdateListFetcher::parse(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>LRA</key><integer>40303</integer>"
        "<key>GFU</key><string>https://a.example/x</string><key>DPU</key><integer>7</integer></dict></plist>");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->LRA, 40303);
    EXPECT_EQ(list->GFU, "https://a.example/x");
    // A value of the wrong type is dropped while the rest of the list is kept.
    EXPECT_EQ(list->DPU, QString()); // not a string
    const auto huge = UpdateListFetcher::parse(
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>LRA</key><integer>18446744073709551615</integer>"
        "</dict></plist>");
    ASSERT_TRUE(huge);
    // The list still parses, but an integer too large for the release leaves LRA testing false.
    EXPECT_FALSE(huge->LRA);
}

TEST(UpdateListTest, OnlyAbsoluteHttpsAddressesOpen)
{
    EXPECT_EQ(QXPhoneHome::openableAddress("https://a.example/x"), QUrl("https://a.example/x"));
    // Each entry is either not https, not absolute, or has no host, and each must yield an empty
    // URL.
    for (const char* text : {"", "http://a.example/x", "javascript:alert(1)", "file:///etc/passwd", "/x", "a.example",
                             "https://", "https:///x"})
        EXPECT_TRUE(QXPhoneHome::openableAddress(text).isEmpty()) << text;
}

} // namespace
