#pragma once

// A drop target for files: every path of a dragged file list is published in turn, in list
// order, as myFilePathDropped (observers are told once per path; the last path remains).
// It needs a source that allows a link, and draws nothing.
//
// Failure rules: a refused drag changes nothing; a drop is always answered as done.

#include "toolkit/views/qxdroparea.h"

class QXDragDropView : public QXDropArea {
    Q_OBJECT
    Q_PROPERTY(QString myFilePathDropped READ myFilePathDropped NOTIFY myFilePathDroppedChanged)

public:
    explicit QXDragDropView(QWidget* parent = nullptr);

    QString myFilePathDropped() const { return m_myFilePathDropped; }
    void addLinkToFiles(const QStringList& paths);

signals:
    void myFilePathDroppedChanged(const QString& path);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void requestRedraw() override;

private:
    QString m_myFilePathDropped;
};
