#include "toolkit/views/qxdragdropviewurl.h"

#include <QDropEvent>
#include <QMimeData>

QXDragDropViewUrl::QXDragDropViewUrl(QWidget* parent) : QXDropArea(parent) {}

bool QXDragDropViewUrl::isAcceptedAddress(const QString& address)
{
    if (!address.startsWith(QLatin1String("http://")))
        return false;
    for (QChar c : address)
        if (c.category() == QChar::Other_Control)
            return false;
    return true;
}

void QXDragDropViewUrl::dragEnterEvent(QDragEnterEvent* event)
{
    const QMimeData* data = event->mimeData();
    QString address;
    // The URL list is tried before text, so a drag carrying both uses its first URL entry and
    // needs a link, not a copy.
    if (holdsUrl(data)) {
        if (!allowsLink(event))
            return event->ignore();
        address = firstUrl(data);
    } else if (holdsString(data)) {
        if (!allowsCopy(event))
            return event->ignore();
        address = data->text();
    } else {
        return event->ignore();
    }
    if (!address.startsWith(QLatin1String("http://")))
        return event->ignore();
    setHilited(true);
    // Text drags are also answered here: with link when the source offers it, otherwise with copy.
    acceptAsLink(event);
}

void QXDragDropViewUrl::dropEvent(QDropEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (holdsUrl(data)) {
        if (allowsLink(event)) {
            setHilited(false);
            publish(firstUrl(data));
        }
    } else if (holdsString(data)) {
        if (allowsCopy(event)) {
            setHilited(false);
            publish(data->text());
        }
    }
    acceptAsLink(event);
}

void QXDragDropViewUrl::publish(const QString& address)
{
    if (!isAcceptedAddress(address))
        return;
    m_myUrlPathDropped = address;
    emit myUrlPathDroppedChanged(m_myUrlPathDropped);
}
