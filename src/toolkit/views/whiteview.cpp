/*
 * On every paint, fills its whole rect with white and draws nothing else.
 */
#include "toolkit/views/whiteview.h"

#include <QPainter>

WhiteView::WhiteView(QWidget* parent) : QWidget(parent) {}

void WhiteView::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), Qt::white);
}
