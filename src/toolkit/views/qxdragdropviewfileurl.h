#pragma once

// A drop target for one file or one address: a dragged file list publishes its first path
// as myFilePathDropped; a dragged URL publishes its address as myUrlPathDropped. Both need a
// source that allows a link. While an acceptable drag hovers, a gray frame is drawn 3 points
// inside the view.
//
// - Any scheme is accepted on entering; the address is checked again when it is dropped,
//   and one without a scheme, or holding a control character, is not published.
// - The change signals tell observers of every drop, also of the same value again.
//
// Failure rules: a refused drag changes nothing; a drop is always answered as done.

#include "toolkit/views/qxdroparea.h"

class QXDragDropViewFileUrl : public QXDropArea {
    Q_OBJECT
    Q_PROPERTY(QString myFilePathDropped READ myFilePathDropped NOTIFY myFilePathDroppedChanged)
    Q_PROPERTY(QString myUrlPathDropped READ myUrlPathDropped NOTIFY myUrlPathDroppedChanged)

public:
    explicit QXDragDropViewFileUrl(QWidget* parent = nullptr);

    QString myFilePathDropped() const { return m_myFilePathDropped; }
    QString myUrlPathDropped() const { return m_myUrlPathDropped; }

    // Publishes the first path of the list.
    void addLinkToFiles(const QStringList& paths);
    // Whether the address has a scheme and no control character.
    static bool hasScheme(const QString& address);

signals:
    void myFilePathDroppedChanged(const QString& path);
    void myUrlPathDroppedChanged(const QString& address);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_myFilePathDropped;
    QString m_myUrlPathDropped;
};
