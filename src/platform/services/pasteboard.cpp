#include "platform/services/pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

const char* const ClipboardPasteboard::kSecretHintFormat = "x-kde-passwordManagerHint";

Pasteboard::~Pasteboard() = default;

Pasteboard* Pasteboard::defaultShared()
{
    static ClipboardPasteboard clipboardPasteboard;
    return &clipboardPasteboard;
}

void ClipboardPasteboard::writeString(const QString& text, Content content)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    // setMimeData replaces everything that was on the clipboard.
    auto* data = new QMimeData;
    data->setText(text);
    if (content == Content::Secret)
        data->setData(QString::fromLatin1(kSecretHintFormat), QByteArrayLiteral("secret"));
    clipboard->setMimeData(data, QClipboard::Clipboard);
}

QString ClipboardPasteboard::string() const
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->text(QClipboard::Clipboard) : QString();
}
