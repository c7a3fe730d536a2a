/*
 * Drag-and-drop behaviour shared by the drop targets. The constructor enables drops and uses the
 * platform name to decide whether copy-only drags count as links. The static helpers read file
 * names, the first URL entry and text from a drag's data. setHilited stores the flag and calls the
 * overridable requestRedraw.
 */
#include "toolkit/views/qxdroparea.h"

#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

namespace {

const QString kUriList = QStringLiteral("text/uri-list");

} // namespace

QXDropArea::QXDropArea(QWidget* parent)
    : QWidget(parent),
      m_copyOnlyIsLink(QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
{
    setAcceptDrops(true);
}

void QXDropArea::dragLeaveEvent(QDragLeaveEvent*)
{
    setHilited(false);
}

void QXDropArea::setHilited(bool on)
{
    m_hilited = on;
    requestRedraw();
}

void QXDropArea::requestRedraw()
{
    if (QWidget* enclosing = parentWidget())
        enclosing->update();
    else
        update();
}

bool QXDropArea::allowsLink(const QDropEvent* event) const
{
    const Qt::DropActions offered = event->possibleActions();
    // Under that rule an offer of Copy|Move masks to Copy and counts as a link; Move alone masks
    // to nothing and does not.
    return (offered & Qt::LinkAction) ||
           (m_copyOnlyIsLink && (offered & ~Qt::MoveAction) == Qt::CopyAction);
}

bool QXDropArea::allowsCopy(const QDropEvent* event)
{
    return event->possibleActions() & Qt::CopyAction;
}

void QXDropArea::acceptAsLink(QDropEvent* event)
{
    // Copy is chosen only when link is not offered, the case that allowsLink admits for copy-only
    // sources.
    event->setDropAction(event->possibleActions() & Qt::LinkAction ? Qt::LinkAction
                                                                   : Qt::CopyAction);
    event->accept();
}

bool QXDropArea::holdsFileNames(const QMimeData* data)
{
    return !fileNames(data).isEmpty();
}

QStringList QXDropArea::fileNames(const QMimeData* data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    return paths;
}

bool QXDropArea::holdsUrl(const QMimeData* data)
{
    return data && data->hasUrls() && !firstUrl(data).isEmpty();
}

QString QXDropArea::firstUrl(const QMimeData* data)
{
    if (!data)
        return {};
    // The first entry as the source wrote it (QUrl would normalise it).
    const QList<QByteArray> lines = data->data(kUriList).split('\n');
    // Blank lines and '#' comment lines of the uri-list are skipped; when no entry remains, the
    // parsed urls() list is used instead.
    for (QByteArray line : lines) {
        line = line.trimmed();
        if (!line.isEmpty() && !line.startsWith('#'))
            return QString::fromUtf8(line);
    }
    const QList<QUrl> urls = data->urls();
    return urls.isEmpty() ? QString() : urls.first().toString();
}

bool QXDropArea::holdsString(const QMimeData* data)
{
    return data && data->hasText();
}
