/*
 * Tests that a password handed to the status item appears as a clickable icon, and that one click
 * copies it to the pasteboard marked as a secret and then drops the item, the password and the
 * removal timer together. The fixture wraps a fake status item and a fake pasteboard, with
 * temporary defaults whose disposePasswordIconAfter value is read each time a pull phase starts,
 * as the 20-then-35 second push shows. The other tests cover the timer running out, a second push
 * replacing the first, clamping of the interval, and a real X11 session where a child copy of this
 * program writes and xclip reads.
 */
#include "shell/password_status_item.h"

#include "support/fake_pasteboard.h"
#include "support/fake_status_item.h"
#include "support/temporary_user_defaults.h"
#include "support/timer_fire.h"
#include "support/x11_session.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QStandardPaths>


#include <limits>

namespace {

class PasswordStatusItemTest : public ::testing::Test {
protected:
    TemporaryUserDefaults defaults;
    FakePasteboard pasteboard;
    // Declared before pull, so it is initialized first and the raw pointer is set before the
    // unique_ptr takes it; the tests reach the fake through it for as long as pull lives.
    FakeStatusItem* item = new FakeStatusItem; // owned by pull
    PasswordStatusItem pull{std::unique_ptr<StatusItem>(item), image()};

    // A solid 16x16 pixmap gives an icon with its own cacheKey, which lets the test compare it
    // with the image the fake item was given.
    static QIcon image()
    {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::black);
        return QIcon(pixmap);
    }
    // Seconds are stored, and the timer runs in milliseconds: 20 becomes an interval of 20000.
    void setDisposeAfter(qint64 seconds)
    {
        defaults->setObject(QStringLiteral("disposePasswordIconAfter"), seconds);
    }
};

TEST_F(PasswordStatusItemTest, ClickWithinTheTimeCopiesThePasswordAsASecret)
{
    setDisposeAfter(20);
    pull.startPullPasswordPhase(QStringLiteral("s3cr et"));
    ASSERT_TRUE(item->installed);
    EXPECT_TRUE(pull.pullMenuIsOn());
    EXPECT_EQ(item->lastImage.cacheKey(), pull.pwMenuIcon().cacheKey());
    EXPECT_EQ(pull.removePullMenuTimer()->interval(), 20000);
    EXPECT_TRUE(pull.removePullMenuTimer()->isActive());

    item->click();

    ASSERT_EQ(pasteboard.writes.size(), 1);
    EXPECT_EQ(pasteboard.writes[0].text, QStringLiteral("s3cr et"));
    EXPECT_EQ(pasteboard.writes[0].content, Pasteboard::Content::Secret);
    EXPECT_FALSE(item->installed);
    EXPECT_FALSE(pull.pullMenuIsOn());
    EXPECT_FALSE(pull.hasPasswordToPull());
    EXPECT_FALSE(pull.removePullMenuTimer()->isActive());

    // The item is gone: a second click reaches nothing.
    item->click();
    // Still one write after the second click, so the click handler is no longer connected to the
    // removed item.
    EXPECT_EQ(pasteboard.writes.size(), 1);
}

TEST_F(PasswordStatusItemTest, NoClickRemovesTheItemAndForgetsThePassword)
{
    setDisposeAfter(20);
    pull.startPullPasswordPhase(QStringLiteral("pw"));
    // Fires the removal timer at once instead of waiting out its 20 seconds; the password must be
    // forgotten without ever reaching the pasteboard.
    fireTimer(pull.removePullMenuTimer());
    EXPECT_FALSE(item->installed);
    EXPECT_EQ(item->removals, 1);
    EXPECT_FALSE(pull.pullMenuIsOn());
    EXPECT_FALSE(pull.hasPasswordToPull());
    EXPECT_TRUE(pasteboard.writes.isEmpty());
}

TEST_F(PasswordStatusItemTest, SecondPushReplacesTheFirst)
{
    setDisposeAfter(20);
    pull.startPullPasswordPhase(QStringLiteral("first"));
    setDisposeAfter(35);
    pull.startPullPasswordPhase(QStringLiteral("second"));

    // One item, a fresh count, the old timer stopped and replaced.
    EXPECT_TRUE(item->installed);
    // Two installs and one removal: the first item is taken down before the second goes up, so
    // only one is ever shown.
    EXPECT_EQ(item->installs, 2);
    EXPECT_EQ(item->removals, 1);
    EXPECT_EQ(pull.removePullMenuTimer()->interval(), 35000);
    EXPECT_TRUE(pull.removePullMenuTimer()->isActive());

    item->click();
    ASSERT_EQ(pasteboard.writes.size(), 1);
    EXPECT_EQ(pasteboard.writes[0].text, QStringLiteral("second"));
}

// A stored delay in seconds paired with the timer interval in milliseconds it must produce.
struct DisposeCase {
    qint64 seconds;
    int expectedMs;
};

class DisposeIntervalTest : public PasswordStatusItemTest,
                            public ::testing::WithParamInterface<DisposeCase> {};

TEST_P(DisposeIntervalTest, RemovalIntervalIsClamped)
{
    setDisposeAfter(GetParam().seconds);
    pull.startPullPasswordPhase(QStringLiteral("pw"));
    EXPECT_EQ(pull.removePullMenuTimer()->interval(), GetParam().expectedMs);
    EXPECT_TRUE(pull.removePullMenuTimer()->isActive());
}

// Zero and negative delays, including the smallest qint64, give 0 ms, and the timer is still
// active. 2^40 seconds would overflow an int of milliseconds, so it is capped at 2000000000.
INSTANTIATE_TEST_SUITE_P(Intervals, DisposeIntervalTest,
                         ::testing::Values(DisposeCase{20, 20000}, DisposeCase{0, 0},
                                           DisposeCase{-3, 0}, DisposeCase{1, 1000},
                                           DisposeCase{qint64(1) << 40, 2000000000},
                                           DisposeCase{std::numeric_limits<qint64>::min(), 0}));

// The click in a real X11 session: another process (xclip) reads exactly the password from
// the clipboard with the password-manager hint beside it, and the PRIMARY selection never
// gets it. The copy is made by a child: this test program again, in the writer role, on
// the Xvfb display, serving the clipboard until its standard input closes.
const char* const kWriterRole = "KEYMORA_X11_PULL_WRITER";
// Non-ASCII letters, a space and '#' make the byte comparison at the end check that the UTF-8
// encoding survives intact.
const QString kPulledPassword = QStringLiteral("p\u00e4ss w\u00f6rd#1");

void runWriterRole()
{
    if (!X11Session::hasXcb())
        return;
    TemporaryUserDefaults defaults;
    auto* item = new FakeStatusItem;
    PasswordStatusItem pull{std::unique_ptr<StatusItem>(item), QIcon()};
    pull.startPullPasswordPhase(kPulledPassword);
    item->click();

    // An X11 clipboard is served by the process that owns it, so this child has to stay alive
    // while xclip reads.
    X11Session::serveUntilParentCloses();
}

TEST(PasswordStatusItemX11, ClickedPasswordIsReadByAnotherProcess)
{
    // The child runs this same test. The environment variable switches it to the writer role, and
    // the test filter passed to startRole keeps it to this test.
    if (qEnvironmentVariableIsSet(kWriterRole)) {
        runWriterRole();
        return;
    }
    const QString xclip = QStandardPaths::findExecutable(QStringLiteral("xclip"));
    if (xclip.isEmpty())
        GTEST_SKIP() << "xclip is not installed";
    X11Session session;
    if (!session.isRunning())
        GTEST_SKIP() << session.failure().toStdString();

    QProcess writer;
    QByteArray said;
    const X11Session::RoleStart started =
        session.startRole(writer, kWriterRole, QStringLiteral("PasswordStatusItemX11.*"), &said);
    if (started == X11Session::RoleStart::NoXcb)
        GTEST_SKIP() << "the xcb platform plugin is not available";
    ASSERT_EQ(started, X11Session::RoleStart::Ready) << said.toStdString();

    const X11Session::Run text = session.run(
        xclip, {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                QStringLiteral("-t"), QStringLiteral("UTF8_STRING")});
    const X11Session::Run targets = session.run(
        xclip, {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                QStringLiteral("-t"), QStringLiteral("TARGETS")});
    const X11Session::Run hint = session.run(
        xclip, {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                QStringLiteral("-t"), QStringLiteral("x-kde-passwordManagerHint")});
    const X11Session::Run primary =
        session.run(xclip, {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("primary")});

    // All four reads are made before this point, because closing the writer's input ends the
    // process that serves the clipboard.
    writer.closeWriteChannel();
    EXPECT_TRUE(writer.waitForFinished(30000));

    EXPECT_EQ(text.exitCode, 0);
    EXPECT_EQ(text.out, kPulledPassword.toUtf8());
    EXPECT_TRUE(targets.out.contains("x-kde-passwordManagerHint")) << targets.out.toStdString();
    EXPECT_EQ(hint.out, QByteArray("secret"));
    EXPECT_FALSE(primary.out.contains(kPulledPassword.toUtf8()));
}

} // namespace
