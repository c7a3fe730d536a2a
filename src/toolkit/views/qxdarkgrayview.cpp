/*
 * An empty, opaque view: Qt draws nothing behind it, and paintEvent draws nothing itself.
 */
#include "toolkit/views/qxdarkgrayview.h"

QXDarkGrayView::QXDarkGrayView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Draws nothing.
void QXDarkGrayView::paintEvent(QPaintEvent*) {}
