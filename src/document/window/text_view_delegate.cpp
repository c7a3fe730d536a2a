#include "document/window/text_view_delegate.h"

#include <QAction>

TextViewDelegate::TextViewDelegate(UserDataTools* tools, QObject* parent) : QObject(parent), m_tools(tools) {}

QAction* TextViewDelegate::attach(QXTextFieldExt* field, qint32 tag)
{
    field->setDelegate(this);
    return field->addCopyButton(tag);
}

void TextViewDelegate::textCopiedInClipboard(const QXNotification& notification)
{
    if (!m_tools || !notification.object)
        return;
    // A control without a tag chooses no notice; the usage count still rises.
    const QVariant tag = notification.object->property("tag");
    m_tools->textCopiedInClipboard(tag.isValid() ? tag.toLongLong() : -1);
}
