/*
 * Tests a guard that keeps a protected line edit's text out of the shared X11 PRIMARY selection.
 * The guard strips the button from left releases, turns off dragging, still lets keys select, and
 * sends copy and cut to the pasteboard marked as secret. Each test protects a field, drives it
 * with synthetic mouse or key events, and compares it with an unguarded one or with what a fake
 * pasteboard received. The last test runs the program twice in a real X11 session: a child makes
 * the selections and the parent reads PRIMARY through xclip.
 */
#include "toolkit/fields/secret_field_guard.h"

#include "support/fake_pasteboard.h"
#include "support/x11_session.h"

#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QStandardPaths>
#include <QTest>


namespace {

// A line edit that notes which button each release it handles carries.
class RecordingLineEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    // Buttons in the order the field received them, after any change made by the guard.
    QList<Qt::MouseButton> releases;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Recorded before the base handler runs, so the list shows the event exactly as it reached
        // the field.
        releases.append(event->button());
        QLineEdit::mouseReleaseEvent(event);
    }
};

// The left release is where a line edit copies its selection to PRIMARY (on platforms that
// have one; the offscreen one has none, so the test looks at what reaches the field).
TEST(SecretFieldGuardTest, LeftReleaseReachesTheFieldWithoutItsButtonAndTheSelectionStays)
{
    RecordingLineEdit guarded(QStringLiteral("shown secret"));
    // Drag is enabled first so the test can see protect turn it off.
    guarded.setDragEnabled(true);
    SecretFieldGuard::protect(&guarded);
    SecretFieldGuard::protect(&guarded); // once is enough
    EXPECT_TRUE(SecretFieldGuard::isProtected(&guarded));
    // The second protect must not add a second guard child.
    EXPECT_EQ(guarded.findChildren<SecretFieldGuard*>().size(), 1);
    EXPECT_FALSE(guarded.dragEnabled());

    RecordingLineEdit plain(QStringLiteral("plain"));
    EXPECT_FALSE(SecretFieldGuard::isProtected(&plain));

    // Both fields get the same gestures, so any difference in their releases comes from the guard.
    for (RecordingLineEdit* field : {&guarded, &plain}) {
        field->selectAll();
        QTest::mouseRelease(field, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseRelease(field, Qt::MiddleButton, {}, QPoint(5, 5));
        // Neither release clears the selection, guarded or not.
        EXPECT_TRUE(field->hasSelectedText());
    }
    // The guard passes the left release on with no button and the middle one unchanged, while the
    // plain field sees both as sent.
    EXPECT_EQ(guarded.releases, (QList<Qt::MouseButton>{Qt::NoButton, Qt::MiddleButton}));
    EXPECT_EQ(plain.releases, (QList<Qt::MouseButton>{Qt::LeftButton, Qt::MiddleButton}));
}

TEST(SecretFieldGuardTest, KeysThatExtendTheSelectionStillSelect)
{
    // The guard must not block selection from the keyboard. Each case places the cursor and then
    // presses one combination.
    QLineEdit field(QStringLiteral("one two three"));
    SecretFieldGuard::protect(&field);
    struct Case {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int cursorBefore;
        QString selected;
    };
    // From cursor 4, shift+end selects "two three", and from 7, shift+home selects "one two". From
    // 3, shift+left takes only the "e". From 0, ctrl+shift+right takes the first word and its
    // trailing space.
    const Case cases[] = {
        {"select all", Qt::Key_A, Qt::ControlModifier, 0, QStringLiteral("one two three")},
        {"shift+end", Qt::Key_End, Qt::ShiftModifier, 4, QStringLiteral("two three")},
        {"shift+home", Qt::Key_Home, Qt::ShiftModifier, 7, QStringLiteral("one two")},
        {"shift+right", Qt::Key_Right, Qt::ShiftModifier, 0, QStringLiteral("o")},
        {"shift+left", Qt::Key_Left, Qt::ShiftModifier, 3, QStringLiteral("e")},
        {"ctrl+shift+right", Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier, 0, QStringLiteral("one ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        field.setCursorPosition(c.cursorBefore);
        QTest::keyClick(&field, c.key, c.modifiers);
        EXPECT_EQ(field.selectedText(), c.selected);
    }
}

TEST(SecretFieldGuardTest, CopyAndCutGoToThePasteboardAsSecrets)
{
    struct Case {
        const char* what;
        QLineEdit::EchoMode echo;
        bool readOnly;
        QKeySequence::StandardKey key;
        bool copied;
        QString left;
    };
    const Case cases[] = {
        {"copy shown", QLineEdit::Normal, false, QKeySequence::Copy, true, QStringLiteral("pin-4711")},
        {"cut shown", QLineEdit::Normal, false, QKeySequence::Cut, true, QString()},
        {"cut read-only", QLineEdit::Normal, true, QKeySequence::Cut, true, QStringLiteral("pin-4711")},
        {"copy masked", QLineEdit::Password, false, QKeySequence::Copy, false, QStringLiteral("pin-4711")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh pasteboard and field per case, so writes start empty and the cases do not affect
        // each other.
        FakePasteboard pasteboard;
        QLineEdit field(QStringLiteral("pin-4711"));
        field.setEchoMode(c.echo);
        field.setReadOnly(c.readOnly);
        SecretFieldGuard::protect(&field);
        field.selectAll();
        const QKeySequence sequence(c.key);
        // Sends the first key combination bound to the standard key on this platform rather than a
        // fixed shortcut.
        QTest::keyClick(&field, Qt::Key(sequence[0].key()), sequence[0].keyboardModifiers());
        // A shown field copies or cuts once, as a secret. A read-only cut copies but leaves the
        // text, and a password field copies nothing.
        if (c.copied) {
            ASSERT_EQ(pasteboard.writes.size(), 1);
            EXPECT_EQ(pasteboard.writes[0].text, QStringLiteral("pin-4711"));
            EXPECT_EQ(pasteboard.writes[0].content, Pasteboard::Content::Secret);
        } else {
            EXPECT_TRUE(pasteboard.writes.isEmpty());
        }
        EXPECT_EQ(field.text(), c.left);
    }
}

TEST(SecretFieldGuardTest, ContextMenuCopyGoesToThePasteboardAsASecret)
{
    FakePasteboard pasteboard;
    QLineEdit field(QStringLiteral("security-answer"));
    SecretFieldGuard::protect(&field);
    field.selectAll();
    QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(2, 2), field.mapToGlobal(QPoint(2, 2)));
    // Sending the event makes the field build its own menu, which the test then finds among its
    // children.
    QCoreApplication::sendEvent(&field, &request);
    QMenu* menu = field.findChild<QMenu*>();
    ASSERT_TRUE(menu);
    QAction* copy = nullptr;
    // Matched by its start, "&Copy" with the mnemonic marker, since the full text may run on past
    // it.
    for (QAction* action : menu->actions())
        if (action->text().startsWith(QStringLiteral("&Copy")))
            copy = action;
    ASSERT_TRUE(copy);
    copy->trigger();
    // Closed so no open popup is left behind once the action has run.
    menu->close();
    ASSERT_EQ(pasteboard.writes.size(), 1);
    EXPECT_EQ(pasteboard.writes[0].text, QStringLiteral("security-answer"));
    EXPECT_EQ(pasteboard.writes[0].content, Pasteboard::Content::Secret);
}

// In a real X11 session: a child (this program in the selector role, on the Xvfb display)
// selects the text of a plain field, then of a shown secret field, with the mouse. Another
// process (xclip) then finds the plain text in PRIMARY: the secret never replaced it.
const char* const kSelectorRole = "KEYMORA_X11_PRIMARY_SELECTOR";
// The plain text is what PRIMARY should hold at the end, and the secret text must never appear
// there.
const QString kPlainText = QStringLiteral("plain field text");
const QString kSecretText = QStringLiteral("shown secret 4711");

void runSelectorRole()
{
    // Without the xcb platform the child returns at once.
    if (!X11Session::hasXcb())
        return;
    QLineEdit plain(kPlainText);
    QLineEdit secret(kSecretText);
    SecretFieldGuard::protect(&secret);
    // The plain field sets PRIMARY; then every way of selecting the secret field is tried.
    plain.show();
    plain.selectAll();
    // The left release is where the plain field claims PRIMARY. processEvents lets that take
    // effect before the secret field is touched.
    QTest::mouseRelease(&plain, Qt::LeftButton, {}, QPoint(5, 5));
    QCoreApplication::processEvents();
    secret.show();
    secret.selectAll();
    // A release, a double-click, select-all and shift-extended keys each get a chance to claim
    // PRIMARY for the secret text.
    QTest::mouseRelease(&secret, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseDClick(&secret, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(&secret, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::keyClick(&secret, Qt::Key_A, Qt::ControlModifier);
    secret.home(false);
    QTest::keyClick(&secret, Qt::Key_End, Qt::ShiftModifier);
    QTest::keyClick(&secret, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(&secret, Qt::Key_Home, Qt::ShiftModifier);
    QCoreApplication::processEvents();
    // The child keeps running and owning its selection, so xclip can read it, until the parent
    // closes its input.
    X11Session::serveUntilParentCloses();
}

TEST(SecretFieldGuardX11, SelectingAShownSecretLeavesThePrimarySelectionAlone)
{
    // One test body serves both roles. With the variable set it runs as the child and returns.
    if (qEnvironmentVariableIsSet(kSelectorRole)) {
        runSelectorRole();
        return;
    }
    const QString xclip = QStandardPaths::findExecutable(QStringLiteral("xclip"));
    if (xclip.isEmpty())
        GTEST_SKIP() << "xclip is not installed";
    X11Session session;
    if (!session.isRunning())
        GTEST_SKIP() << session.failure().toStdString();

    QProcess selector;
    QByteArray said;
    const X11Session::RoleStart started =
        session.startRole(selector, kSelectorRole, QStringLiteral("SecretFieldGuardX11.*"), &said);
    if (started == X11Session::RoleStart::NoXcb)
        GTEST_SKIP() << "the xcb platform plugin is not available";
    ASSERT_EQ(started, X11Session::RoleStart::Ready) << said.toStdString();

    // PRIMARY is read while the child is still running to serve it. Only after that is its input
    // closed so it can exit.
    const X11Session::Run primary =
        session.run(xclip, {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("primary")});
    selector.closeWriteChannel();
    // Waits up to 30 seconds for the child to exit.
    EXPECT_TRUE(selector.waitForFinished(30000));

    // The plain field's selection shows that selecting does reach PRIMARY here.
    EXPECT_EQ(primary.out, kPlainText.toUtf8());
    EXPECT_FALSE(primary.out.contains(kSecretText.toUtf8()));
}

} // namespace
