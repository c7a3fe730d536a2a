#pragma once

// Synthetic drags for drop-target tests: a drag of some data with the actions its source
// offers, entered into and dropped on a widget as the window system would deliver them.

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <memory>

namespace drag_events {

inline std::unique_ptr<QMimeData> uriList(const QByteArray& lines)
{
    auto data = std::make_unique<QMimeData>();
    data->setData(QStringLiteral("text/uri-list"), lines);
    return data;
}

inline std::unique_ptr<QMimeData> files(const QStringList& paths)
{
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& p : paths)
        urls << QUrl::fromLocalFile(p);
    data->setUrls(urls);
    return data;
}

inline std::unique_ptr<QMimeData> text(const QString& s)
{
    auto data = std::make_unique<QMimeData>();
    data->setText(s);
    return data;
}

struct Answer {
    bool accepted = false;
    Qt::DropAction action = Qt::IgnoreAction;
};

inline Answer enter(QWidget* target, const QMimeData* data, Qt::DropActions offered)
{
    QDragEnterEvent event(QPoint(5, 5), offered, data, Qt::LeftButton, Qt::NoModifier);
    event.setAccepted(false);
    QApplication::sendEvent(target, &event);
    return {event.isAccepted(), event.dropAction()};
}

inline Answer drop(QWidget* target, const QMimeData* data, Qt::DropActions offered)
{
    QDropEvent event(QPointF(5, 5), offered, data, Qt::LeftButton, Qt::NoModifier);
    event.setAccepted(false);
    QApplication::sendEvent(target, &event);
    return {event.isAccepted(), event.dropAction()};
}

inline void leave(QWidget* target)
{
    QDragLeaveEvent event;
    QApplication::sendEvent(target, &event);
}

} // namespace drag_events
