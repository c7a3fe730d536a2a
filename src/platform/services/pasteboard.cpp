#include "platform/services/pasteboard.h"

#include "platform/crypto/crypto_primitives.h"
#include "platform/crypto/secure_bytes.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

const char* const ClipboardPasteboard::kSecretHintFormat = "x-kde-passwordManagerHint";

Pasteboard::~Pasteboard() = default;

QByteArray Pasteboard::digestOf(const QString& text)
{
    // A key of this process only: the digest is no lasting fingerprint of the secret.
    static const QByteArray key = crypto::randomBytes(32).value_or(QByteArray());
    if (key.isEmpty())
        return QByteArray();
    const QByteArrayView bytes(reinterpret_cast<const char*>(text.constData()), text.size() * qsizetype(sizeof(QChar)));
    return crypto::hmacSha256(key, bytes).value_or(QByteArray());
}

void Pasteboard::noteWritten(const QString& text, Content content)
{
    m_lastSecretDigest = content == Content::Secret && !text.isEmpty() ? digestOf(text) : QByteArray();
}

bool Pasteboard::clearIfStillOurs()
{
    if (m_lastSecretDigest.isEmpty())
        return false;
    QString now = string();
    const bool ours = !now.isEmpty() && digestOf(now) == m_lastSecretDigest;
    crypto::secureWipe(now);
    m_lastSecretDigest.clear();
    if (ours)
        clearContents();
    return ours;
}

void Pasteboard::clearContents()
{
    writeString(QString(), Content::Plain);
}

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
    noteWritten(text, content);
}

void ClipboardPasteboard::clearContents()
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->clear(QClipboard::Clipboard);
    noteWritten(QString(), Content::Plain);
}

QString ClipboardPasteboard::string() const
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->text(QClipboard::Clipboard) : QString();
}
