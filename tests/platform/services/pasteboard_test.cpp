#include "platform/services/pasteboard.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

QString clipboardText()
{
    return QGuiApplication::clipboard()->text(QClipboard::Clipboard);
}

// The desktop pasteboard (in-process on the offscreen platform): a secret written through it
// is removed only while it is still there; what anyone copied since stays.
TEST(PasteboardTest, ClearIfStillOursRemovesOnlyTheSecretItPutThere)
{
    struct Case {
        const char* what;
        std::function<void(ClipboardPasteboard&)> afterSecret;
        bool cleared;
        QString left;
    };
    const Case cases[] = {
        {"untouched secret", [](ClipboardPasteboard&) {}, true, QString()},
        {"the user copied elsewhere",
         [](ClipboardPasteboard&) { QGuiApplication::clipboard()->setText(QStringLiteral("user text")); }, false,
         QStringLiteral("user text")},
        {"a plain copy from the application",
         [](ClipboardPasteboard& p) { p.setString(QStringLiteral("https://example.com")); }, false,
         QStringLiteral("https://example.com")},
        {"another secret from the application",
         [](ClipboardPasteboard& p) { p.setSecretString(QStringLiteral("second-secret")); }, true, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClipboardPasteboard pasteboard;
        pasteboard.setSecretString(QStringLiteral("first-secret"));
        const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
        ASSERT_TRUE(data);
        EXPECT_EQ(data->data(QString::fromLatin1(ClipboardPasteboard::kSecretHintFormat)), "secret");
        c.afterSecret(pasteboard);
        EXPECT_EQ(pasteboard.clearIfStillOurs(), c.cleared);
        EXPECT_EQ(clipboardText(), c.left);
        // The secret is forgotten either way: a second call never clears.
        QGuiApplication::clipboard()->setText(QStringLiteral("later"));
        EXPECT_FALSE(pasteboard.clearIfStillOurs());
        EXPECT_EQ(clipboardText(), QStringLiteral("later"));
    }
}

TEST(PasteboardTest, NothingToClearWithoutASecret)
{
    ClipboardPasteboard pasteboard;
    pasteboard.setString(QStringLiteral("first-secret"));
    EXPECT_FALSE(pasteboard.clearIfStillOurs());
    EXPECT_EQ(clipboardText(), QStringLiteral("first-secret"));
    // The same text copied by the user is no secret of ours.
    ClipboardPasteboard fresh;
    EXPECT_FALSE(fresh.clearIfStillOurs());
    EXPECT_EQ(clipboardText(), QStringLiteral("first-secret"));
}

} // namespace
