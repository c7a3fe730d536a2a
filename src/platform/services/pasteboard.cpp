/*
 * Tracks what the application put on the clipboard and on the selection, so that each can later be
 * emptied only where it still holds that text. Each write or noted copy stores, per mode, a keyed
 * digest of the text, the top window it came from and whether it is a secret. Withdrawing reads
 * the text back, compares digests and wipes the copy it read. ClipboardPasteboard feeds this from
 * QClipboard's change signal and from an application-wide event filter that remembers the window
 * of the latest input.
 */
#include "platform/services/pasteboard.h"

#include "platform/crypto/crypto_primitives.h"
#include "platform/crypto/secure_bytes.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QScopedValueRollback>

const char* const ClipboardPasteboard::kSecretHintFormat = "x-kde-passwordManagerHint";

namespace {

QClipboard::Mode clipboardMode(Pasteboard::Mode mode)
{
    return mode == Pasteboard::Mode::Selection ? QClipboard::Selection : QClipboard::Clipboard;
}

constexpr Pasteboard::Mode kModes[] = {Pasteboard::Mode::Clipboard, Pasteboard::Mode::Selection};

} // namespace

Pasteboard::~Pasteboard() = default;

QByteArray Pasteboard::digestOf(const QString& text)
{
    // A key of this process only: the digest is no lasting fingerprint of the text.
    static const QByteArray key = crypto::randomBytes(32).value_or(QByteArray());
    // An empty key or an empty text gives an empty digest, which withdrawIf takes as nothing of
    // ours, so such a text is never emptied.
    if (key.isEmpty() || text.isEmpty())
        return QByteArray();
    // The digest covers the UTF-16 code units as they lie in memory, two bytes per QChar.
    const QByteArrayView bytes(reinterpret_cast<const char*>(text.constData()), text.size() * qsizetype(sizeof(QChar)));
    return crypto::hmacSha256(key, bytes).value_or(QByteArray());
}

const QObject* Pasteboard::windowOf(const QObject* from)
{
    while (from && from->parent())
        from = from->parent();
    return from;
}

void Pasteboard::writeString(const QString& text, Content content, const QObject* from)
{
    // put marks the write as the pasteboard's own, so the change it causes is ignored by
    // ClipboardPasteboard; the Clipboard entry, the only mode put writes, is filled here
    // afterwards.
    put(text, content);
    Entry& written = entry(Mode::Clipboard);
    written.digest = digestOf(text);
    written.window = windowOf(from);
    written.secret = content == Content::Secret;
}

void Pasteboard::noteTaken(Mode mode, const QString& text, const QObject* from)
{
    Entry& taken = entry(mode);
    QByteArray digest = digestOf(text);
    if (!digest.isEmpty() && digest == taken.digest)
        return; // told again of what is noted (a desktop may say so twice)
    taken.digest = std::move(digest);
    taken.window = windowOf(from);
    // A copy made by a text widget is never counted as a secret, so only a withdraw from its own
    // window empties it.
    taken.secret = false;
}

void Pasteboard::noteLost(Mode mode)
{
    entry(mode) = Entry();
}

bool Pasteboard::withdrawIf(Mode mode, bool chosen)
{
    Entry& noted = entry(mode);
    // An entry that is not chosen stays noted, so a later withdraw from its own window can still
    // empty it.
    if (noted.digest.isEmpty() || !chosen)
        return false;
    QString now = text(mode);
    const bool stillThere = digestOf(now) == noted.digest;
    crypto::secureWipe(now);
    noted = Entry();
    if (stillThere)
        clearContents(mode);
    return stillThere;
}

bool Pasteboard::withdraw(const QObject* from)
{
    const QObject* window = windowOf(from);
    bool emptied = false;
    for (const Mode mode : kModes) {
        const Entry& noted = entry(mode);
        // The null check keeps an entry without a window from matching a call without one; with
        // `from` null, only secrets go.
        const bool fromWindow = window && noted.window == window;
        // The bitwise or calls withdrawIf for both modes even after one of them was emptied.
        emptied |= withdrawIf(mode, noted.secret || fromWindow);
    }
    return emptied;
}

bool Pasteboard::clearIfStillOurs()
{
    bool emptied = false;
    for (const Mode mode : kModes)
        emptied |= withdrawIf(mode, entry(mode).secret);
    return emptied;
}

Pasteboard* Pasteboard::defaultShared()
{
    // It lives as long as the application object that it listens to.
    static QPointer<ClipboardPasteboard> clipboardPasteboard;
    // QPointer turns null once the application object deletes its child, so the next call makes a
    // new one.
    if (!clipboardPasteboard) {
        clipboardPasteboard = new ClipboardPasteboard;
        clipboardPasteboard->setParent(QCoreApplication::instance());
    }
    return clipboardPasteboard.data();
}

// ------------------------------------------------------------------ the desktop pasteboard

ClipboardPasteboard::ClipboardPasteboard() : m_clipboard(QGuiApplication::clipboard())
{
    if (m_clipboard)
        connect(m_clipboard, &QClipboard::changed, this, [this](QClipboard::Mode mode) { changed(mode); });
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

ClipboardPasteboard::~ClipboardPasteboard()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

void ClipboardPasteboard::put(const QString& text, Content content)
{
    if (!m_clipboard)
        return;
    // setMimeData replaces everything that was on the clipboard.
    auto* data = new QMimeData;
    data->setText(text);
    if (content == Content::Secret)
        data->setData(QString::fromLatin1(kSecretHintFormat), QByteArrayLiteral("secret"));
    const QScopedValueRollback<bool> writing(m_writing, true);
    m_clipboard->setMimeData(data, QClipboard::Clipboard);
}

void ClipboardPasteboard::clearContents(Mode mode)
{
    if (!m_clipboard)
        return;
    const QScopedValueRollback<bool> writing(m_writing, true);
    m_clipboard->clear(clipboardMode(mode));
}

QString ClipboardPasteboard::text(Mode mode) const
{
    return m_clipboard ? m_clipboard->text(clipboardMode(mode)) : QString();
}

bool ClipboardPasteboard::ownsContent(Mode mode) const
{
    if (!m_clipboard)
        return false;
    return mode == Mode::Selection ? m_clipboard->ownsSelection() : m_clipboard->ownsClipboard();
}

void ClipboardPasteboard::changed(int clipboard)
{
    // Our own writes are noted where they are made.
    if (m_writing || (clipboard != QClipboard::Clipboard && clipboard != QClipboard::Selection))
        return;
    const Mode mode = clipboard == QClipboard::Selection ? Mode::Selection : Mode::Clipboard;
    // Another program holds this mode now, so the entry is dropped and nothing of theirs is
    // cleared later.
    if (!ownsContent(mode)) {
        noteLost(mode);
        return;
    }
    // A text widget of ours copied, or selected (PRIMARY), while handling the user's input.
    QString now = text(mode);
    // With no input window known, the entry has no window and, being no secret, is never
    // withdrawn.
    noteTaken(mode, now, m_inputWindow.data());
    crypto::secureWipe(now);
}

bool ClipboardPasteboard::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
        // Events of objects that are not widgets leave the last input window as it was.
        if (watched->isWidgetType())
            m_inputWindow = windowOf(watched);
        break;
    default:
        break;
    }
    return false;
}
