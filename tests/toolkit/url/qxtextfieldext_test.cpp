#include "toolkit/url/qxtextfieldext.h"

#include "support/fake_pasteboard.h"
#include "support/fake_workspace.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <memory>

namespace {

class ListeningDelegate : public QObject, public QXTextCopiedInClipboardDelegate {
public:
    void textCopiedInClipboard(const QXNotification& notification) override
    {
        received.append(notification);
    }
    QList<QXNotification> received;
};

TEST(QXTextFieldExtTest, CopyPutsTheTextOnThePasteboardAndTellsTheDelegate)
{
    FakePasteboard pasteboard;
    ListeningDelegate delegate;
    KymoTextFieldExt field;
    field.setText(u"user-42"_qs);
    field.setDelegate(&delegate);
    QAction copyButton;

    field.CopyInClipboard(&copyButton);

    ASSERT_EQ(pasteboard.writes.size(), 1);
    EXPECT_EQ(pasteboard.writes.first().text, u"user-42"_qs);
    EXPECT_EQ(pasteboard.writes.first().content, Pasteboard::Content::Plain);
    ASSERT_EQ(delegate.received.size(), 1);
    EXPECT_EQ(delegate.received.first().name, u"textCopiedInClipboard"_qs);
    EXPECT_EQ(delegate.received.first().object, &copyButton);
}

TEST(QXTextFieldExtTest, ADelegateThatDoesNotListenHearsNothing)
{
    FakePasteboard pasteboard;
    QObject plainDelegate;
    QXTextFieldExt field;
    field.setText(u"text"_qs);
    field.setDelegate(&plainDelegate);
    field.CopyInClipboard();
    EXPECT_EQ(pasteboard.string(), u"text"_qs);

    // A delegate that has gone away is not called.
    auto gone = std::make_unique<ListeningDelegate>();
    field.setDelegate(gone.get());
    gone.reset();
    field.CopyInClipboard();
    EXPECT_EQ(pasteboard.writes.size(), 2);
}

TEST(QXTextFieldExtTest, HiddenOrMarkedFieldsCopySecrets)
{
    FakePasteboard pasteboard;
    QXTextFieldExt field;
    field.setText(u"pa55"_qs);
    field.setEchoMode(QLineEdit::Password);
    field.CopyInClipboard();
    field.setEchoMode(QLineEdit::Normal);
    field.setCopiesSecret(true);
    field.CopyInClipboard();
    ASSERT_EQ(pasteboard.writes.size(), 2);
    EXPECT_EQ(pasteboard.writes.at(0).content, Pasteboard::Content::Secret);
    EXPECT_EQ(pasteboard.writes.at(1).content, Pasteboard::Content::Secret);
}

TEST(QXTextFieldExtTest, OpenUrlOpensTheTextWithoutCredentials)
{
    FakeWorkspace workspace;
    QXTextFieldExt field;
    field.setText(u" example.com "_qs);
    field.OpenUrl();
    ASSERT_EQ(workspace.openedUrls.size(), 1);
    EXPECT_EQ(workspace.openedUrls.first().toString(), u"http://example.com"_qs);
}

TEST(ClipboardPasteboardTest, SecretsCarryThePasswordManagerHint)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    ASSERT_TRUE(clipboard);
    ClipboardPasteboard pasteboard;

    pasteboard.setSecretString(u"s3cret"_qs);
    const QMimeData* secret = clipboard->mimeData(QClipboard::Clipboard);
    ASSERT_TRUE(secret);
    EXPECT_EQ(secret->text(), u"s3cret"_qs);
    EXPECT_EQ(secret->data(u"x-kde-passwordManagerHint"_qs), QByteArray("secret"));
    EXPECT_EQ(pasteboard.string(), u"s3cret"_qs);

    // A plain copy replaces everything, the hint included.
    pasteboard.setString(u"plain"_qs);
    const QMimeData* plain = clipboard->mimeData(QClipboard::Clipboard);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->text(), u"plain"_qs);
    EXPECT_FALSE(plain->hasFormat(u"x-kde-passwordManagerHint"_qs));
    clipboard->clear(QClipboard::Clipboard);
}

} // namespace
