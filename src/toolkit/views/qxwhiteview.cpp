/*
 * Fills its area with white, then strokes a 1-point gray border.
 */
#include "toolkit/views/qxwhiteview.h"

#include <QPainter>

QXWhiteView::QXWhiteView(QWidget* parent) : QWidget(parent) {}

void QXWhiteView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(QPen(QColor(Qt::gray), 1.0));
    // The half-point inset places the 1-point stroke on the outermost pixels, so it is not
    // clipped.
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}
