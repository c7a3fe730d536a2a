#include "platform/services/pasteboard.h"

#include "support/in_process_pasteboard.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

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

// Two windows, each with a text field; what one of them put on the clipboard (through the
// pasteboard, or by the field's own Copy) goes when that window withdraws, and only while it is
// still there. A secret goes at any window's withdrawal, as before.
TEST(PasteboardTest, WithdrawEmptiesWhatTheWindowPutThereWhileItIsStillThere)
{
    struct Window {
        QWidget window;
        QLineEdit* field = new QLineEdit(&window);
        Window()
        {
            (new QVBoxLayout(&window))->addWidget(field);
            window.show();
        }
        // The user selects the field's text and presses Ctrl+C.
        void copyByKeys(const QString& text)
        {
            field->setText(text);
            field->selectAll();
            QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
        }
    };
    struct Case {
        const char* what;
        std::function<void(Pasteboard&, Window& a, Window& b)> copies;
        bool emptied; // by A's withdrawal
        QString left;
    };
    const Case cases[] = {
        {"a copy from A", [](Pasteboard& p, Window& a, Window&) { p.setString(QStringLiteral("url"), &a.window); },
         true, QString()},
        {"a copy from a widget of A",
         [](Pasteboard& p, Window& a, Window&) { p.setString(QStringLiteral("url"), a.field); }, true, QString()},
        {"A's field copied by its own Ctrl+C",
         [](Pasteboard&, Window& a, Window&) { a.copyByKeys(QStringLiteral("typed in A")); }, true, QString()},
        {"a copy from B", [](Pasteboard& p, Window&, Window& b) { p.setString(QStringLiteral("url"), &b.window); },
         false, QStringLiteral("url")},
        {"A's copy, then B's field copied by its own Ctrl+C",
         [](Pasteboard& p, Window& a, Window& b) {
             p.setString(QStringLiteral("url"), &a.window);
             b.copyByKeys(QStringLiteral("typed in B"));
         },
         false, QStringLiteral("typed in B")},
        {"A's copy, then another program's",
         [](Pasteboard& p, Window& a, Window&) {
             p.setString(QStringLiteral("url"), &a.window);
             InProcessPasteboard::writeFromAnotherProgram(QStringLiteral("theirs"));
         },
         false, QStringLiteral("theirs")},
        {"A's Ctrl+C, then another program's",
         [](Pasteboard&, Window& a, Window&) {
             a.copyByKeys(QStringLiteral("typed in A"));
             InProcessPasteboard::writeFromAnotherProgram(QStringLiteral("theirs"));
         },
         false, QStringLiteral("theirs")},
        {"another program's copy of the same text as A's",
         [](Pasteboard& p, Window& a, Window&) {
             p.setString(QStringLiteral("url"), &a.window);
             InProcessPasteboard::writeFromAnotherProgram(QStringLiteral("url"));
         },
         false, QStringLiteral("url")},
        {"a secret from B", [](Pasteboard& p, Window&, Window& b) { p.setSecretString(QStringLiteral("pw"), &b.window); },
         true, QString()},
        {"a secret from no window", [](Pasteboard& p, Window&, Window&) { p.setSecretString(QStringLiteral("pw")); },
         true, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InProcessPasteboard pasteboard;
        Window a;
        Window b;
        c.copies(pasteboard, a, b);
        EXPECT_EQ(pasteboard.withdraw(&a.window), c.emptied);
        EXPECT_EQ(pasteboard.string(), c.left);
        // Withdrawn or not, nothing of A's is left to withdraw later.
        EXPECT_FALSE(pasteboard.withdraw(&a.window));
    }
}

} // namespace
