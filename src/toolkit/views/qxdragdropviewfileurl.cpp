/*
 * Accepts a drag of local files or of a URL list when the source allows a link. On drop, file
 * names come first: the first local path is published; otherwise the first URL entry is published,
 * once hasScheme passes it. While an acceptable drag hovers, paintEvent draws a gray inset frame.
 */
#include "toolkit/views/qxdragdropviewfileurl.h"

#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QUrl>

QXDragDropViewFileUrl::QXDragDropViewFileUrl(QWidget* parent) : QXDropArea(parent) {}

bool QXDragDropViewFileUrl::hasScheme(const QString& address)
{
    // A tab or line feed anywhere rejects the address before it is parsed.
    for (QChar c : address)
        if (c.category() == QChar::Other_Control)
            return false;
    const QUrl url(address, QUrl::StrictMode);
    return url.isValid() && !url.scheme().isEmpty();
}

void QXDragDropViewFileUrl::addLinkToFiles(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    m_myFilePathDropped = paths.first();
    emit myFilePathDroppedChanged(m_myFilePathDropped);
}

void QXDragDropViewFileUrl::dragEnterEvent(QDragEnterEvent* event)
{
    const QMimeData* data = event->mimeData();
    if ((holdsFileNames(data) || holdsUrl(data)) && allowsLink(event)) {
        setHilited(true);
        acceptAsLink(event);
    } else {
        event->ignore();
    }
}

void QXDragDropViewFileUrl::dropEvent(QDropEvent* event)
{
    const QMimeData* data = event->mimeData();
    // A local-file URL also satisfies holdsUrl, so testing file names first means a drop holding
    // local files takes this branch.
    if (holdsFileNames(data)) {
        if (allowsLink(event)) {
            setHilited(false);
            addLinkToFiles(fileNames(data));
        }
    } else if (holdsUrl(data)) {
        if (allowsLink(event)) {
            setHilited(false);
            const QString address = firstUrl(data);
            if (hasScheme(address)) {
                m_myUrlPathDropped = address;
                emit myUrlPathDroppedChanged(m_myUrlPathDropped);
            }
        }
    }
    acceptAsLink(event);
}

void QXDragDropViewFileUrl::paintEvent(QPaintEvent*)
{
    if (!hilited())
        return;
    QPainter painter(this);
    painter.setPen(QPen(QColor(Qt::gray), 1.0));
    // Inset by 3 on every side: a 100×40 view gets a frame from (3,3) to (97,37).
    painter.drawRect(QRectF(rect()).adjusted(3.0, 3.0, -3.0, -3.0));
}
