/*
 * Accepts dragged local files when the source allows a link, and on drop publishes every path in
 * list order through myFilePathDropped. It repaints itself rather than its enclosing view.
 */
#include "toolkit/views/qxdragdropview.h"

#include <QDropEvent>
#include <QMimeData>

QXDragDropView::QXDragDropView(QWidget* parent) : QXDropArea(parent) {}

void QXDragDropView::requestRedraw()
{
    update();
}

void QXDragDropView::addLinkToFiles(const QStringList& paths)
{
    for (const QString& path : paths) {
        // Overwritten for each path, so dropping [a.txt, b.txt] sends two signals and leaves b.txt
        // as the value.
        m_myFilePathDropped = path;
        emit myFilePathDroppedChanged(m_myFilePathDropped);
    }
}

void QXDragDropView::dragEnterEvent(QDragEnterEvent* event)
{
    if (holdsFileNames(event->mimeData()) && allowsLink(event)) {
        setHilited(true);
        acceptAsLink(event);
    } else {
        event->ignore();
    }
}

void QXDragDropView::dropEvent(QDropEvent* event)
{
    if (holdsFileNames(event->mimeData()) && allowsLink(event)) {
        setHilited(false);
        addLinkToFiles(fileNames(event->mimeData()));
    }
    acceptAsLink(event);
}
