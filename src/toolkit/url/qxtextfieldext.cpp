#include "toolkit/url/qxtextfieldext.h"

#include "platform/services/pasteboard.h"
#include "toolkit/url/qxurlresolutor.h"

const char* const QXTextFieldExt::kTextCopiedInClipboard = "textCopiedInClipboard";

QXTextCopiedInClipboardDelegate::~QXTextCopiedInClipboardDelegate() = default;

QXTextFieldExt::QXTextFieldExt(QWidget* parent) : QLineEdit(parent)
{
}

bool QXTextFieldExt::copiesSecret() const
{
    return m_copiesSecret || echoMode() != QLineEdit::Normal;
}

void QXTextFieldExt::CopyInClipboard(QObject* sender)
{
    Pasteboard::shared()->writeString(text(), copiesSecret() ? Pasteboard::Content::Secret
                                                             : Pasteboard::Content::Plain);
    NotifyCopiedInClipboard(sender);
}

void QXTextFieldExt::NotifyCopiedInClipboard(QObject* sender)
{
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
