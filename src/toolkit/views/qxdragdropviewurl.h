#pragma once

// The document window's drop area: accepts a web address beginning with "http://", dragged
// as a URL (when the source allows a link) or as plain text (when it allows a copy), and
// publishes it as myUrlPathDropped (its change signal tells observers, also when the same
// address is dropped again). The view does not act on the address.
//
// - The prefix test is exact and case-sensitive: "https://", "HTTP://" and any other scheme
//   are refused.
// - The address is checked again when it is dropped (the drag's data may have changed since
//   it entered, or the drop may come without an entry): an address that does not begin with
//   "http://", or that holds a control character, is not published.
//
// Failure rules: a refused drag changes nothing; a drop is always answered as done.

#include "toolkit/views/qxdroparea.h"

class QXDragDropViewUrl : public QXDropArea {
    Q_OBJECT
    Q_PROPERTY(QString myUrlPathDropped READ myUrlPathDropped NOTIFY myUrlPathDroppedChanged)

public:
    explicit QXDragDropViewUrl(QWidget* parent = nullptr);

    QString myUrlPathDropped() const { return m_myUrlPathDropped; }
    // Whether the text is an address this view takes.
    static bool isAcceptedAddress(const QString& address);

signals:
    void myUrlPathDroppedChanged(const QString& address);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void publish(const QString& address);

    QString m_myUrlPathDropped;
};
