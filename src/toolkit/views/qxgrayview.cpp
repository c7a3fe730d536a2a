/*
 * A view that draws nothing, so whatever lies behind it stays visible.
 */
#include "toolkit/views/qxgrayview.h"

QXGrayView::QXGrayView(QWidget* parent) : QWidget(parent) {}

// Draws nothing.
void QXGrayView::paintEvent(QPaintEvent*) {}
