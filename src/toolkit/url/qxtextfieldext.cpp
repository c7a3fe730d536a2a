/*
 * Gives a line edit a copy action and an open action. The copy action puts the field's text on the
 * shared pasteboard, flagged secret when asked or when the text is masked, and then notifies a
 * delegate; the open action opens the text as an address. addCopyButton wires a trailing action to
 * CopyInClipboard, which writes and then calls NotifyCopiedInClipboard. The delegate is reached
 * only if its object also derives from QXTextCopiedInClipboardDelegate.
 */
#include "toolkit/url/qxtextfieldext.h"

#include "platform/services/pasteboard.h"
#include "toolkit/url/qxurlresolutor.h"

#include <QAction>
#include <QPainter>
#include <QPixmap>

const char* const QXTextFieldExt::kTextCopiedInClipboard = "textCopiedInClipboard";

namespace {

// Two overlapping sheets, in the field's text colour: the desktop's "edit-copy" icon where
// the theme has one.
QIcon copyIcon(const QColor& colour)
{
    const QIcon themed = QIcon::fromTheme(QStringLiteral("edit-copy"));
    if (!themed.isNull())
        return themed;
    // In the drawn fallback, the back sheet is only outlined and the front one is filled with a
    // much lighter shade, so it covers the overlap.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 1.2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(2.5, 2.5, 8, 9), 1.5, 1.5);
    painter.setBrush(colour.lighter(300));
    painter.drawRoundedRect(QRectF(5.5, 5.5, 8, 9), 1.5, 1.5);
    painter.end();
    return QIcon(pixmap);
}

} // namespace

QXTextCopiedInClipboardDelegate::~QXTextCopiedInClipboardDelegate() = default;

QXTextFieldExt::QXTextFieldExt(QWidget* parent) : QLineEdit(parent)
{
}

QAction* QXTextFieldExt::addCopyButton(qint64 tag)
{
    QAction* button = addAction(copyIcon(palette().color(QPalette::Text)), QLineEdit::TrailingPosition);
    button->setObjectName(objectName() + QStringLiteral("CopyButton"));
    button->setProperty("tag", tag);
    button->setToolTip(tr("Copy"));
    // Passes the button itself as sender, so the delegate can read its "tag" property; the field
    // is the connection's context.
    connect(button, &QAction::triggered, this, [this, button] { CopyInClipboard(button); });
    return button;
}

bool QXTextFieldExt::copiesSecret() const
{
    return m_copiesSecret || echoMode() != QLineEdit::Normal;
}

void QXTextFieldExt::CopyInClipboard(QObject* sender)
{
    Pasteboard::shared()->writeString(text(), copiesSecret() ? Pasteboard::Content::Secret : Pasteboard::Content::Plain,
                                      this);
    NotifyCopiedInClipboard(sender);
}

void QXTextFieldExt::NotifyCopiedInClipboard(QObject* sender)
{
    // m_delegate is a QPointer, so a destroyed delegate reads as null and the notification is
    // dropped, as it is for a delegate without the interface.
    auto* target = dynamic_cast<QXTextCopiedInClipboardDelegate*>(m_delegate.data());
    if (!target)
        return;
    target->textCopiedInClipboard(
        QXNotification{QString::fromLatin1(kTextCopiedInClipboard), sender});
}

void QXTextFieldExt::OpenUrl(QObject*)
{
    QXUrlResolutor::sharedUrlResolutor()->openUrl(text());
}
